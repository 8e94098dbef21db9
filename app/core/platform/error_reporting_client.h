#pragma once

#include "core/utils/json.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class Messenger;
struct ErrorReportingOptions;
struct ErrorReportingScopeUpdate;

// The platform's error-reporting client: started once with its options, a scope
// of tags and user that goes with every report, and capture of one report (a
// map the caller builds: exception, stack trace, its own tags), which the
// platform sends in the background. Failures are the channel's.
class ErrorReportingClient : public QObject {
public:
    explicit ErrorReportingClient(Messenger& messenger);

    QCoro::Task<> start(ErrorReportingOptions options);
    QCoro::Task<> updateScope(ErrorReportingScopeUpdate update);
    // Completes with the report's id, 32 hexadecimal digits.
    QCoro::Task<QString> captureEvent(Json event);

private:
    Messenger& _messenger;
};
