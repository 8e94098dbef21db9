/*
 * Each call sends one method name on the wake-lock channel and keeps no lock state here, so
 * isEnabled asks the platform afresh. Errors thrown while waiting pass through to the awaiting
 * caller.
 */
#include "core/platform/wake_lock_client.h"

#include "core/utils/json_read.h"

#include "engine/messenger.h"
#include "engine/platform_channels.h"

WakeLockClient::WakeLockClient(Messenger& messenger)
    : _messenger(messenger)
{
}

QCoro::Task<> WakeLockClient::enable()
{
    co_await _messenger.invokeMethod(PlatformChannels::wakeLock, QStringLiteral("enable"));
}

QCoro::Task<> WakeLockClient::disable()
{
    co_await _messenger.invokeMethod(PlatformChannels::wakeLock, QStringLiteral("disable"));
}

QCoro::Task<bool> WakeLockClient::isEnabled()
{
    co_return JsonRead::toBool(
        co_await _messenger.invokeMethod(PlatformChannels::wakeLock, QStringLiteral("isEnabled")));
}
