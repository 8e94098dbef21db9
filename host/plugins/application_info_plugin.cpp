/*
 * Answers one request with the program's identity, which is read once at registration and then
 * kept. Registration creates the plug-in as a child of its registrar, and the constructor claims
 * the channel, so creating the object is all the wiring needed.
 */
#include "host/plugins/application_info_plugin.h"

#include "host/plugins/plugin_arguments.h"

#include "engine/messenger.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"

static Json toJson(const BuildInfo& build)
{
    // Each inner pair begins with a string, so the nested braces become a JSON object with its
    // keys in the order written here.
    return Json{
        {"app_name", PluginArguments::toJson(build.appName)},
        {"package_name", PluginArguments::toJson(build.packageName)},
        {"version", PluginArguments::toJson(build.version)},
        {"build_number", PluginArguments::toJson(build.buildNumber)},
    };
}

ApplicationInfoPlugin::ApplicationInfoPlugin(Messenger& messenger, BuildInfo build, QObject* parent)
    : QObject(parent)
    , _build(std::move(build))
{
    messenger.setMethodCallHandler(PlatformChannels::applicationInfo, this, &ApplicationInfoPlugin::handleMethodCall);
}

void ApplicationInfoPlugin::registerWithRegistrar(PluginRegistrar& registrar)
{
    new ApplicationInfoPlugin(registrar.messenger(), BuildInfo::current(), &registrar);
}

QCoro::Task<Json> ApplicationInfoPlugin::handleMethodCall(QString method, Json)
{
    if (method != QStringLiteral("getAll")) {
        throw PluginArguments::unknownMethod(PlatformChannels::applicationInfo, method);
    }
    co_return toJson(_build);
}
