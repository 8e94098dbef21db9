#pragma once

#include <QStringList>
#include <QtGlobal>

namespace e2e {

// Keeps every Qt warning (and worse) printed while it lives, except the ones
// the allow list in qt_warning_guard.cpp names with its reason. Messages still
// reach the previous handler, so the run's log shows them in place.
class QtWarningGuard {
public:
    QtWarningGuard();
    ~QtWarningGuard();
    QtWarningGuard(const QtWarningGuard&) = delete;
    QtWarningGuard& operator=(const QtWarningGuard&) = delete;

    // The warnings caught since the last call.
    QStringList takeWarnings();

private:
    static void _handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QtMessageHandler _previous = nullptr;
};

} // namespace e2e
