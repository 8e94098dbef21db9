/*
 * Hands https links from the channel to the desktop. A call passes three checks in turn, each with
 * its own error: the method name, the presence and type of "url", and the link itself.
 */
#include "host/plugins/url_opener_plugin.h"

#include "host/plugins/plugin_arguments.h"

#include "engine/channel_error.h"
#include "engine/messenger.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"

#include <QDesktopServices>
#include <QUrl>

UrlOpenerPlugin::UrlOpenerPlugin(Messenger& messenger, QObject* parent)
    : QObject(parent)
{
    messenger.setMethodCallHandler(PlatformChannels::urlOpener, this, &UrlOpenerPlugin::handleMethodCall);
}

void UrlOpenerPlugin::registerWithRegistrar(PluginRegistrar& registrar)
{
    new UrlOpenerPlugin(registrar.messenger(), &registrar);
}

QCoro::Task<Json> UrlOpenerPlugin::handleMethodCall(QString method, Json arguments)
{
    if (method != QStringLiteral("openUrl")) {
        throw PluginArguments::unknownMethod(PlatformChannels::urlOpener, method);
    }
    const QUrl url(PluginArguments::requireString(arguments, "url"), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) {
        throw ChannelError(QStringLiteral("invalid_url"), QStringLiteral("link is not https"));
    }
    co_return QDesktopServices::openUrl(url);
}
