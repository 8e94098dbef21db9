/*
 * Runs the connectivity status notifier over a client whose other end is a scripted monitor, the
 * host's own plug-in or nothing at all. A test puts its monitor on the fixture's messenger first
 * and builds the notifier second, because the notifier makes its first check while it is being
 * built. Link types then changed on the monitor travel through messenger and client into the
 * notifier's state. A recorder attached after the notifier collects what is published from that
 * moment on, so the outcome of an immediate first check is read from the state and not from the
 * recorder.
 */
#include "pos/providers/connectivity_provider.h"

#include "core/platform/connectivity_client.h"
#include "core/state/provider_container.h"
#include "engine/messenger.h"
#include "engine/plugin_registrar.h"
#include "host/plugins/connectivity_plugin.h"
#include "pos/providers/scripted_connectivity_plugin.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

namespace {

using Phase = ConnectivityStatus::Phase;

// What the notifier published, in order: online, offline or failed.
class PublishedStatuses {
public:
    explicit PublishedStatuses(ConnectivityStatusNotifier& notifier)
    {
        // The connection is tied to the notifier and not to this recorder, while the lambda writes
        // into the recorder. No status may therefore be published once the recorder is gone.
        QObject::connect(&notifier, &NotifierBase::changed, &notifier, [this, &notifier] {
            const ConnectivityStatus& status = notifier.state();
            // The phase is looked at before the flag, so a failed status is never recorded as
            // online or offline.
            _texts.append(status.phase == Phase::failed ? QStringLiteral("failed")
                              : status.isOnline         ? QStringLiteral("online")
                                                        : QStringLiteral("offline"));
        });
    }

    QStringList texts() const { return _texts; }

private:
    QStringList _texts;
};

class ConnectivityStatusTest : public ::testing::Test {
protected:
    std::unique_ptr<ConnectivityStatusNotifier> notifierOver(ConnectivityClient& client)
    {
        return std::make_unique<ConnectivityStatusNotifier>(client);
    }

    Messenger _messenger;
    // Declared after the messenger it is built from, so it is also destroyed before it.
    ConnectivityClient _client{_messenger};
};

struct FirstResultCase {
    const char* name;
    QStringList linkTypes;
    bool isOnline;
};

void PrintTo(const FirstResultCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class ConnectivityFirstResult : public ConnectivityStatusTest,
                                public ::testing::WithParamInterface<FirstResultCase> { };

TEST_P(ConnectivityFirstResult, IsOnlineExactlyWhenNoLinkIsNone)
{
    test::ScriptedConnectivityPlugin monitor(_messenger, GetParam().linkTypes);

    const auto notifier = notifierOver(_client);

    // Nothing is awaited here: the scripted monitor answers at once, so the status is already
    // known when the constructor returns.
    EXPECT_EQ(notifier->state().phase, Phase::known);
    EXPECT_EQ(notifier->state().isOnline, GetParam().isOnline);
    // Once the phase is known this agrees with the plain flag; while loading or after a failure it
    // has to be false.
    EXPECT_EQ(notifier->state().isKnownOnline(), GetParam().isOnline);
}

// The rule looks for "none" and not for a usable link. So "none" beside "wifi" is offline although
// a link is listed, and an empty list is online because it holds no "none". The names also become
// part of the test names, which allow letters, digits and underscores but no blanks.
INSTANTIATE_TEST_SUITE_P(LinkTypes, ConnectivityFirstResult,
                         ::testing::Values(FirstResultCase{"wifi", {"wifi"}, true},
                                           FirstResultCase{"wired_and_wireless", {"ethernet", "wifi"}, true},
                                           FirstResultCase{"none", {"none"}, false},
                                           FirstResultCase{"none_beside_wifi", {"none", "wifi"}, false},
                                           FirstResultCase{"no_links_at_all", {}, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ConnectivityStatusTest, EveryReportedChangeIsPublishedAlsoWhenTheValueStaysTheSame)
{
    test::ScriptedConnectivityPlugin monitor(_messenger, {"wifi"});
    const auto notifier = notifierOver(_client);
    PublishedStatuses published(*notifier);

    // From wifi to ethernet the status stays online and is published all the same, so three
    // changes give three entries. The wifi of the first check is not among them, as it was known
    // before the recorder was attached.
    monitor.setLinkTypes({"ethernet"});
    monitor.setLinkTypes({"none"});
    monitor.setLinkTypes({"wifi"});

    EXPECT_EQ(published.texts(), (QStringList{"online", "offline", "online"}));
}

TEST_F(ConnectivityStatusTest, ChangesDuringTheFirstCheckFollowItsAnswer)
{
    test::ScriptedConnectivityPlugin monitor(_messenger, {"none"});
    // Has to come before the notifier is built, or its first check would be answered at once and
    // the loading phase could not be observed.
    monitor.holdChecks();
    const auto notifier = notifierOver(_client);
    PublishedStatuses published(*notifier);
    ASSERT_EQ(notifier->state().phase, Phase::loading);
    EXPECT_FALSE(notifier->state().isKnownOnline());

    // The change overtakes the held answer. It must wait until that answer, "none", has been
    // published, or the older offline would end up as the last word.
    monitor.setLinkTypes({"wifi"});
    monitor.release();
    // The result of the wait is not tested: if the two statuses do not arrive, the comparison
    // below fails and prints what did.
    test::waitUntil(notifier.get(), &NotifierBase::changed, [&published] { return published.texts().size() == 2; });

    EXPECT_EQ(published.texts(), (QStringList{"offline", "online"}));
    EXPECT_TRUE(notifier->state().isKnownOnline());
}

TEST_F(ConnectivityStatusTest, AFailedCheckEndsTheStreamFailed)
{
    test::ScriptedConnectivityPlugin monitor(_messenger, {"wifi"});
    monitor.failChecks(QStringLiteral("reachability backend crashed"));
    const auto notifier = notifierOver(_client);
    PublishedStatuses published(*notifier);

    // A change after the failed check must not revive the status, because the failure has ended
    // the stream.
    monitor.setLinkTypes({"ethernet"});

    EXPECT_EQ(notifier->state().phase, Phase::failed);
    EXPECT_TRUE(notifier->state().error.contains(QStringLiteral("reachability backend crashed")));
    EXPECT_FALSE(notifier->state().isKnownOnline());
    // The failure itself is missing from the list too, as it happened while the notifier was
    // built, before the recorder was attached.
    EXPECT_TRUE(published.texts().isEmpty());
}

TEST_F(ConnectivityStatusTest, WithoutAnyMonitorTheStatusFails)
{
    // No plug-in has been put on the messenger, so nothing can answer the first check.
    const auto notifier = notifierOver(_client);

    EXPECT_EQ(notifier->state().phase, Phase::failed);
    EXPECT_FALSE(notifier->state().isKnownOnline());
}

// The host's own plug-in: with or without a reachability backend on this
// machine (it then follows the interfaces), the first check gives a known status.
TEST_F(ConnectivityStatusTest, OverTheHostPluginTheStatusBecomesKnownByTheSameRule)
{
    PluginRegistrar registrar(_messenger, QStringLiteral("ConnectivityPlugin"));
    ConnectivityPlugin::registerWithRegistrar(registrar);
    // The links depend on the machine the test runs on, so the expected flag is derived from the
    // same client's answer instead of being fixed.
    const QStringList linkTypes = test::await(_client.checkConnectivity());

    const auto notifier = notifierOver(_client);

    ASSERT_EQ(notifier->state().phase, Phase::known);
    EXPECT_EQ(notifier->state().isOnline, !linkTypes.contains(QStringLiteral("none")));
}

TEST_F(ConnectivityStatusTest, TheProviderFollowsTheMonitorBoundAtStartup)
{
    test::ScriptedConnectivityPlugin monitor(_messenger, {"wifi"});
    ProviderContainer container;
    // The override has to be in place before the first read, which builds the notifier over
    // whatever client the container then gives it.
    container.overrideWithValue(connectivityClientProvider, _client);

    ConnectivityStatusNotifier& notifier = container.read(connectivityStatusProvider);
    monitor.setLinkTypes({"none"});

    // A second read gives the same notifier and not a new one with a first check of its own, so
    // the change is seen by every reader.
    EXPECT_EQ(&container.read(connectivityStatusProvider), &notifier);
    EXPECT_EQ(notifier.state().phase, Phase::known);
    EXPECT_FALSE(notifier.state().isOnline);
}

} // namespace
