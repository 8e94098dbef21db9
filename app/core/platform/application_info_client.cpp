/*
 * Asks the host for the program's details over the applicationInfo channel and turns the awaited
 * reply into an ApplicationInfo.
 */
#include "core/platform/application_info_client.h"

#include "engine/messenger.h"
#include "engine/platform_channels.h"

ApplicationInfoClient::ApplicationInfoClient(Messenger& messenger)
    : _messenger(messenger)
{
}

QCoro::Task<ApplicationInfo> ApplicationInfoClient::info()
{
    co_return ApplicationInfo::fromJson(
        co_await _messenger.invokeMethod(PlatformChannels::applicationInfo, QStringLiteral("getAll")));
}
