#include "engine/messenger.h"

#include "engine/channel_error.h"
#include "engine/while_alive.h"

#include <exception>

Messenger::Messenger(QObject* parent)
    : QObject(parent)
{
}

bool Messenger::hasMethodCallHandler(const QString& channel) const
{
    const auto found = _handlers.constFind(channel);
    return found != _handlers.constEnd() && !found->receiver.isNull();
}

QCoro::Task<Json> Messenger::invokeMethod(QString channel, QString method, Json arguments)
{
    if (!hasMethodCallHandler(channel)) {
        throw MissingPluginError(channel, method);
    }
    // A copy: the channel may be handed to another receiver while this call runs.
    const MethodHandler call = _handlers.value(channel).call;
    try {
        co_return co_await call(method, std::move(arguments));
    } catch (const OwnerGone&) {
        // The plug-in was destroyed while it answered and ended the call: for
        // the caller, nothing answers the channel any more.
        throw MissingPluginError(channel, method);
    } catch (const ChannelError&) {
        throw;
    } catch (const std::exception& error) {
        throw ChannelError(QStringLiteral("error"), QString::fromUtf8(error.what()));
    }
}

void Messenger::sendEvent(const QString& channel, const Json& event)
{
    emit eventReceived(channel, event);
}

void Messenger::_setHandler(const QString& channel, QObject* receiver, MethodHandler call)
{
    _handlers.insert(channel, Handler{receiver, std::move(call)});
}
