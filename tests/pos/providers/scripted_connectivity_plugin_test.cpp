/*
 * Registers the scripted plug-in under the host plug-in's name and reads it through the
 * connectivity client, as the application would. Two switches, to an outage and back, must show up
 * both in the checks and in the change events.
 */
#include "pos/providers/scripted_connectivity_plugin.h"

#include "core/platform/connectivity_client.h"

#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Registered the way the host registers its plug-ins, the scripted one is what
// App's reachability client reads: the switch a test flips for an outage.
TEST(ScriptedConnectivityPlugin, RegisteredInPlaceOfTheHostsItAnswersAndReportsEachSwitch)
{
    Messenger messenger;
    PluginRegistrar registrar(messenger, QStringLiteral("ConnectivityPlugin"));
    test::ScriptedConnectivityPlugin* plugin =
        test::ScriptedConnectivityPlugin::registerWithRegistrar(registrar, {QStringLiteral("ethernet")});
    ConnectivityClient client(messenger);
    QList<QStringList> changes;
    QObject::connect(&client, &ConnectivityClient::connectivityChanged, &client,
                     [&changes](const QStringList& types) { changes.append(types); });

    // Asked before the first switch, so it sees the links given at registration.
    const QStringList atStart = test::await(client.checkConnectivity());
    plugin->setLinkTypes({QStringLiteral("none")});
    const QStringList duringOutage = test::await(client.checkConnectivity());
    plugin->setLinkTypes({QStringLiteral("ethernet")});

    EXPECT_EQ(atStart, QStringList{"ethernet"});
    EXPECT_EQ(duringOutage, QStringList{"none"});
    // Two entries for two switches: the links set at registration are not reported as a change.
    EXPECT_EQ(changes, (QList<QStringList>{{"none"}, {"ethernet"}}));
    EXPECT_EQ(plugin->parent(), &registrar);
}

} // namespace
