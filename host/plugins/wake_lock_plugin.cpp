#include "host/plugins/wake_lock_plugin.h"

#include "host/plugins/plugin_arguments.h"

#include "engine/channel_error.h"
#include "engine/messenger.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDebug>
#include <QGuiApplication>

#include <qcoro/qcorodbus.h>
#include <qcoro/qcorosignal.h>

#include <exception>

static const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
static const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

static QDBusMessage screenSaverCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService, method);
    message.setArguments(arguments);
    return message;
}

static bool isServiceMissing(const QDBusMessage& reply)
{
    const QString error = reply.errorName();
    return error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
        || error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
}

static void logNoService()
{
    qDebug().noquote() << QStringLiteral(
        "ℹ️ [WakeLockPlugin]: no screen saver service on the session bus; the display wake-lock does nothing here");
}

WakeLockPlugin::WakeLockPlugin(Messenger& messenger, BusSource bus, QObject* parent)
    : QObject(parent)
    , _busSource(std::move(bus))
{
    messenger.setMethodCallHandler(PlatformChannels::wakeLock, this, &WakeLockPlugin::handleMethodCall);
}

// An inhibit left behind would keep the display on after the program ends.
WakeLockPlugin::~WakeLockPlugin()
{
    if (_cookie) {
        _connection().call(screenSaverCall(QStringLiteral("UnInhibit"), {*_cookie}), QDBus::NoBlock);
    }
}

void WakeLockPlugin::registerWithRegistrar(PluginRegistrar& registrar)
{
    new WakeLockPlugin(registrar.messenger(), &QDBusConnection::sessionBus, &registrar);
}

QDBusConnection& WakeLockPlugin::_connection()
{
    if (!_bus) {
        _bus = _busSource();
    }
    return *_bus;
}

QCoro::Task<Json> WakeLockPlugin::handleMethodCall(QString method, Json)
{
    const bool isEnable = method == QStringLiteral("enable");
    if (method == QStringLiteral("isEnabled")) {
        co_return _cookie.has_value();
    }
    if (!isEnable && method != QStringLiteral("disable")) {
        throw PluginArguments::unknownMethod(PlatformChannels::wakeLock, method);
    }
    while (_isBusy) {
        co_await qCoro(this, &WakeLockPlugin::requestFinished);
    }
    _isBusy = true;
    std::exception_ptr failure;
    try {
        if (isEnable) {
            co_await _enable();
        } else {
            co_await _disable();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    _isBusy = false;
    emit requestFinished();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return Json();
}

QCoro::Task<> WakeLockPlugin::_enable()
{
    if (_cookie) {
        co_return;
    }
    if (!_connection().isConnected()) {
        logNoService();
        co_return;
    }
    const QString reason = QStringLiteral("A till shift is open");
    const QDBusPendingCall call = _connection().asyncCall(
        screenSaverCall(QStringLiteral("Inhibit"), {QGuiApplication::applicationDisplayName(), reason}));
    const QDBusMessage reply = co_await call;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (isServiceMissing(reply)) {
            logNoService();
            co_return;
        }
        throw ChannelError(QStringLiteral("inhibit_failed"), reply.errorMessage());
    }
    _cookie = reply.arguments().value(0).toUInt();
}

QCoro::Task<> WakeLockPlugin::_disable()
{
    if (!_cookie) {
        co_return;
    }
    const QDBusPendingCall call = _connection().asyncCall(screenSaverCall(QStringLiteral("UnInhibit"), {*_cookie}));
    const QDBusMessage reply = co_await call;
    // A service that went away took its inhibits with it.
    if (reply.type() == QDBusMessage::ErrorMessage && !isServiceMissing(reply)) {
        throw ChannelError(QStringLiteral("release_failed"), reply.errorMessage());
    }
    _cookie.reset();
}
