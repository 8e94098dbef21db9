/*
 * Answers connectivity checks over the messenger with link types that a test chooses, and sends an
 * event when they change. A check notes the links first, then waits if checks are held, and only
 * then fails or answers. A held check therefore reports the links from when it was asked, even if
 * they change before the release.
 */
#include "pos/providers/scripted_connectivity_plugin.h"

#include "engine/channel_error.h"
#include "engine/messenger.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"

#include <qcoro/qcorosignal.h>

namespace test {

static Json asJson(const QStringList& linkTypes)
{
    Json list = Json::array();
    for (const QString& type : linkTypes) {
        list.push_back(type.toStdString());
    }
    return list;
}

ScriptedConnectivityPlugin::ScriptedConnectivityPlugin(Messenger& messenger, QStringList linkTypes)
    : _messenger(messenger)
    , _linkTypes(std::move(linkTypes))
{
    messenger.setMethodCallHandler(PlatformChannels::connectivity, this, &ScriptedConnectivityPlugin::handleMethodCall);
}

ScriptedConnectivityPlugin* ScriptedConnectivityPlugin::registerWithRegistrar(PluginRegistrar& registrar,
                                                                              QStringList linkTypes)
{
    auto* plugin = new ScriptedConnectivityPlugin(registrar.messenger(), std::move(linkTypes));
    // The registrar becomes the QObject parent and deletes the plug-in, so the caller must not.
    plugin->setParent(&registrar);
    return plugin;
}

QCoro::Task<Json> ScriptedConnectivityPlugin::handleMethodCall(QString method, Json)
{
    if (method != QLatin1String("check")) {
        throw ChannelError(QStringLiteral("unknown_method"), method);
    }
    // The links at the time of asking, however long the answer takes.
    const Json answer = asJson(_linkTypes);
    if (_isHeld) {
        co_await qCoro(this, &ScriptedConnectivityPlugin::released);
    }
    // Read after the wait, so a failure set while a check is held applies to that check too.
    if (_failure) {
        throw ChannelError(QStringLiteral("unavailable"), *_failure);
    }
    co_return answer;
}

void ScriptedConnectivityPlugin::setLinkTypes(QStringList linkTypes)
{
    _linkTypes = std::move(linkTypes);
    _messenger.sendEvent(PlatformChannels::connectivityChanges, asJson(_linkTypes));
}

void ScriptedConnectivityPlugin::failChecks(QString message)
{
    _failure = std::move(message);
}

void ScriptedConnectivityPlugin::holdChecks()
{
    _isHeld = true;
}

void ScriptedConnectivityPlugin::release()
{
    // Cleared before the signal, so a check made in response to it does not wait again.
    _isHeld = false;
    emit released();
}

} // namespace test
