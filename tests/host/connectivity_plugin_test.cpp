/*
 * Joins the connectivity client and its plug-in on one messenger, then checks the answer to a
 * query and the filtering of change events. The query depends on the machine's real links, so its
 * test checks the form of the answer; the events are sent by the test itself, so their result is
 * exact.
 */
#include "host/plugins/connectivity_plugin.h"

#include "core/platform/connectivity_client.h"

#include "engine/messenger.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"

#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

class ConnectivityTest : public ::testing::Test {
protected:
    ConnectivityTest() { ConnectivityPlugin::registerWithRegistrar(_registrar); }

    Messenger _messenger;
    // Built from _messenger, so it has to stay declared after it.
    PluginRegistrar _registrar{_messenger, QStringLiteral("ConnectivityPlugin")};
    ConnectivityClient _client{_messenger};
};

} // namespace

TEST_F(ConnectivityTest, TheCurrentLinkTypesAreKnownNamesOrJustNone)
{
    const QStringList known{"ethernet", "wifi", "mobile", "bluetooth", "other", "none"};

    const QStringList types = test::await(_client.checkConnectivity());

    ASSERT_FALSE(types.isEmpty());
    for (const QString& type : types) {
        EXPECT_TRUE(known.contains(type)) << type.toStdString();
    }
    // "none" excludes the rest: a list such as {"none", "wifi"} fails here.
    if (types.contains(QStringLiteral("none"))) {
        EXPECT_EQ(types, QStringList{"none"});
    }
}

TEST_F(ConnectivityTest, TheClientPassesOnChangesOfItsChannelOnly)
{
    QList<QStringList> changes;
    QObject::connect(&_client, &ConnectivityClient::connectivityChanged, &_client,
                     [&changes](const QStringList& types) { changes.append(types); });

    _messenger.sendEvent(QStringLiteral("kestro/other_channel"), Json::array({"wifi"}));
    _messenger.sendEvent(PlatformChannels::connectivityChanges, Json::array({"none"}));
    _messenger.sendEvent(PlatformChannels::connectivityChanges, Json("not a list"));
    _messenger.sendEvent(PlatformChannels::connectivityChanges, Json::array({"ethernet", "wifi"}));

    // Of the four events, the one on another channel and the one that is no list leave no entry.
    EXPECT_EQ(changes, (QList<QStringList>{{"none"}, {"ethernet", "wifi"}}));
}
