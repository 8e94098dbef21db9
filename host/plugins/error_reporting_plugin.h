#pragma once

#include "engine/json.h"

#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class Messenger;
class PluginRegistrar;
class QNetworkAccessManager;

// The native side of error reporting. "start" takes the options once (the
// reporting address, environment and release); "updateScope" changes the tags
// and the user that go with every report ("set_tags", "remove_tags", and "user"
// where null removes it); "captureEvent" adds the scope to one report, posts it
// as JSON to the reporting address in the background and answers its id (32
// hexadecimal digits) at once. Reports carry tenant and staff details, so the
// address must be https; plain http is taken only for a loopback address.
class ErrorReportingPlugin : public QObject {
    Q_OBJECT

public:
    explicit ErrorReportingPlugin(Messenger& messenger, QObject* parent = nullptr);

    static void registerWithRegistrar(PluginRegistrar& registrar);

    QCoro::Task<Json> handleMethodCall(QString method, Json arguments);

private:
    void _start(const Json& arguments);
    void _updateScope(const Json& arguments);
    QString _captureEvent(const Json& arguments);
    void _requireStarted(const QString& method) const;
    Json _report(Json event, const QString& eventId) const;
    void _send(const Json& report, const QString& eventId);

    QNetworkAccessManager* _network;
    QUrl _address;
    Json _reportLabels = Json::object();
    Json _tags = Json::object();
    std::optional<Json> _user;
};
