#include "host/plugins/wake_lock_plugin.h"

#include "host/plugins/plugin_arguments.h"

#include "engine/channel_error.h"
#include "engine/messenger.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "engine/while_alive.h"

#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QGuiApplication>
#include <QScopeGuard>

#include <coroutine>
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

static void releaseIfGranted(const QDBusConnection& bus, const QDBusMessage& reply)
{
    if (reply.type() == QDBusMessage::ReplyMessage) {
        bus.call(screenSaverCall(QStringLiteral("UnInhibit"), {reply.arguments().value(0)}), QDBus::NoBlock);
    }
}

// An inhibit asked for by a plug-in that is gone: when the service grants it,
// it is given back at once, or it would keep the display on for good. The
// watcher outlives the plug-in and deletes itself with the answer.
static void releaseWhenGranted(const QDBusConnection& bus, const QDBusPendingCall& inhibit)
{
    auto* watcher = new QDBusPendingCallWatcher(inhibit);
    // An answer that came before this watcher is not told to it: the call's
    // first watcher had it.
    if (watcher->isFinished()) {
        releaseIfGranted(bus, watcher->reply());
        delete watcher;
        return;
    }
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [bus, watcher] {
        releaseIfGranted(bus, watcher->reply());
        watcher->deleteLater();
    });
}

namespace {

// Resumes its coroutine at the next `signal` of `sender`, or fails it with
// OwnerGone as soon as `owner` is destroyed: a wait of the plug-in ends with
// the plug-in instead of resuming into it when the bus answers later. The
// sender may be the owner itself.
template <typename Sender, typename Signal> class SignalWhileAlive {
public:
    SignalWhileAlive(const QObject& owner, const Sender& sender, Signal signal)
        : _owner(owner)
        , _sender(sender)
        , _signal(signal)
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        _signalled = QObject::connect(&_sender, _signal, [this, waiting] { _resume(waiting); });
        _ownerGone = QObject::connect(&_owner, &QObject::destroyed, [this, waiting] {
            _isOwnerGone = true;
            _resume(waiting);
        });
    }
    void await_resume() const
    {
        if (_isOwnerGone) {
            throw OwnerGone{};
        }
    }

private:
    // Nothing of this awaiter is touched after the resumption, which may end
    // the frame it lives in.
    void _resume(std::coroutine_handle<> waiting)
    {
        QObject::disconnect(_signalled);
        QObject::disconnect(_ownerGone);
        waiting.resume();
    }

    const QObject& _owner;
    const Sender& _sender;
    Signal _signal;
    QMetaObject::Connection _signalled;
    QMetaObject::Connection _ownerGone;
    bool _isOwnerGone = false;
};

} // namespace

WakeLockPlugin::WakeLockPlugin(Messenger& messenger, BusSource bus, QObject* parent)
    : QObject(parent)
    , _busSource(std::move(bus))
{
    messenger.setMethodCallHandler(PlatformChannels::wakeLock, this, &WakeLockPlugin::handleMethodCall);
}

// An inhibit left behind would keep the display on after the program ends.
// The requests still waiting end once the plug-in is gone (OwnerGone).
WakeLockPlugin::~WakeLockPlugin()
{
    if (_cookie) {
        _connection().call(screenSaverCall(QStringLiteral("UnInhibit"), {*_cookie}), QDBus::NoBlock);
    }
    if (_inhibiting) {
        releaseWhenGranted(_connection(), *_inhibiting);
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
        SignalWhileAlive turn(*this, *this, &WakeLockPlugin::requestFinished);
        co_await turn;
    }
    _isBusy = true;
    std::exception_ptr failure;
    try {
        if (isEnable) {
            co_await _enable();
        } else {
            co_await _disable();
        }
    } catch (const OwnerGone&) {
        throw; // the plug-in is gone: nothing of it may be touched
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
    _inhibiting = _connection().asyncCall(
        screenSaverCall(QStringLiteral("Inhibit"), {QGuiApplication::applicationDisplayName(), reason}));
    const QDBusMessage reply = co_await _answerTo(*_inhibiting);
    _inhibiting.reset();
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
    const QDBusMessage reply = co_await _answerTo(call);
    // A service that went away took its inhibits with it.
    if (reply.type() == QDBusMessage::ErrorMessage && !isServiceMissing(reply)) {
        throw ChannelError(QStringLiteral("release_failed"), reply.errorMessage());
    }
    _cookie.reset();
}

QCoro::Task<QDBusMessage> WakeLockPlugin::_answerTo(QDBusPendingCall call)
{
    // Deleted from the loop: the answer resumes this frame from inside the
    // watcher's own signal.
    auto* watcher = new QDBusPendingCallWatcher(call);
    const auto deleteWatcher = qScopeGuard([watcher] { watcher->deleteLater(); });
    if (!watcher->isFinished()) {
        SignalWhileAlive answered(*this, *watcher, &QDBusPendingCallWatcher::finished);
        co_await answered;
    }
    co_return call.reply();
}
