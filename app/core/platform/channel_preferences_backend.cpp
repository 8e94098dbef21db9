/*
 * Turns each preferences operation into one method call on the preferences channel and completes
 * when the host has answered. Nothing is cached here, so loadAll asks the host again on each call.
 */
#include "core/platform/channel_preferences_backend.h"

#include "core/utils/json_read.h"

#include "engine/messenger.h"
#include "engine/platform_channels.h"

// Built outside the coroutines: GCC 12 rejects braced JSON with literal keys
// inside a coroutine body.
static Json keyArguments(const QString& key)
{
    return Json{{"key", key}};
}

static Json keyValueArguments(const QString& key, Json value)
{
    return Json{{"key", key}, {"value", std::move(value)}};
}

ChannelPreferencesBackend::ChannelPreferencesBackend(Messenger& messenger)
    : _messenger(messenger)
{
}

QCoro::Task<Json> ChannelPreferencesBackend::loadAll()
{
    co_return co_await _messenger.invokeMethod(PlatformChannels::preferences, QStringLiteral("getAll"));
}

// Key and value are taken by value so that the coroutine holds its own copies; a reference to a
// caller's temporary could dangle while the task is suspended.
QCoro::Task<> ChannelPreferencesBackend::set(QString key, Json value)
{
    co_await _messenger.invokeMethod(PlatformChannels::preferences, QStringLiteral("set"),
                                     keyValueArguments(key, std::move(value)));
}

QCoro::Task<> ChannelPreferencesBackend::remove(QString key)
{
    co_await _messenger.invokeMethod(PlatformChannels::preferences, QStringLiteral("remove"), keyArguments(key));
}
