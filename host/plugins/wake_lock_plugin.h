#pragma once

#include "engine/json.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Messenger;
class PluginRegistrar;

// Keeps the display awake through the desktop's screen saver service
// (org.freedesktop.ScreenSaver on the session bus). Methods: "enable",
// "disable", "isEnabled". It holds at most one inhibit: enabling while one is
// held does nothing, disabling releases it and succeeds when none is held.
// Requests run one after another, so two enables in flight still take one
// inhibit. Where no such service runs, both requests are a quiet no-op.
// Destroyed with a request under way, it ends that request at once (the
// caller finds no plug-in), and an inhibit the service grants afterwards is
// released as soon as it comes.
class WakeLockPlugin : public QObject {
    Q_OBJECT

public:
    // Asked for the bus on the first request: connecting to the session bus
    // holds up the thread that asks, and at registration that is the start-up.
    using BusSource = std::function<QDBusConnection()>;

    WakeLockPlugin(Messenger& messenger, BusSource bus, QObject* parent = nullptr);
    ~WakeLockPlugin() override;

    static void registerWithRegistrar(PluginRegistrar& registrar);

    QCoro::Task<Json> handleMethodCall(QString method, Json arguments);

signals:
    void requestFinished();

private:
    QCoro::Task<> _enable();
    QCoro::Task<> _disable();
    // The service's answer to `call`; fails with OwnerGone as soon as the
    // plug-in is destroyed, whenever the answer comes.
    QCoro::Task<QDBusMessage> _answerTo(QDBusPendingCall call);
    QDBusConnection& _connection();

    BusSource _busSource;
    std::optional<QDBusConnection> _bus;
    std::optional<uint> _cookie;
    std::optional<QDBusPendingCall> _inhibiting; // asked for, not answered yet
    bool _isBusy = false;
};
