/*
 * Sends link requests over the messenger's URL opener channel: the address is wrapped in a JSON
 * map, and the platform's reply is read as a yes or no.
 */
#include "core/platform/url_opener_client.h"

#include "core/utils/json_read.h"

#include "engine/messenger.h"
#include "engine/platform_channels.h"

// Outside the coroutine: GCC 12 rejects braced JSON with literal keys there.
static Json urlArguments(const QString& url)
{
    return Json{{"url", url}};
}

UrlOpenerClient::UrlOpenerClient(Messenger& messenger)
    : _messenger(messenger)
{
}

QCoro::Task<bool> UrlOpenerClient::openUrl(QString url)
{
    const Json reply =
        co_await _messenger.invokeMethod(PlatformChannels::urlOpener, QStringLiteral("openUrl"), urlArguments(url));
    co_return JsonRead::toBool(reply);
}
