/*
 * Checks when a signed-in terminal loads its printers and when it has to leave them alone. The
 * fixture runs a PrinterTopologyStarter over the session's container; each test brings the
 * notifier to a known state (loaded, or empty after an offline start), causes an occasion, and
 * then waits on the changed signal or counts its emissions. One parameterised suite varies the
 * occasion, the other varies what occupies the notifier while the link comes back. None of the
 * tests asks for the load it expects, so a load that happens came from the starter.
 */
#include "pos/providers/printer_topology_start.h"

#include "core/config/terminal_config_service.h"
#include "pos/presentation/screens/printers/printer_settings_controller.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/providers/session_fixture.h"
#include "pos/providers/station_coordinator.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

const QString topologyRoute = QStringLiteral("/printers/topology");

// Turns firstLoad() into a QCoro::Task<> that test::await can take. The coroutine keeps a
// reference, so the notifier has to live until the task has ended.
QCoro::Task<> printersFirstLoad(PrinterTopologyNotifier& topology)
{
    co_await topology.firstLoad();
}

// A paired terminal as start-up leaves it, the printers' starter at work,
// the seed's bootstrap cached so that a sign-in works with the back end away,
// and the link's first report in.
class PrinterStart : public test::SessionFixture {
protected:
    PrinterStart()
    {
        // _starter is a member and so exists before this body runs: the link's first report
        // already finds it in place.
        cacheSeedBootstrap();
        ConnectivityStatusNotifier& link = read(connectivityStatusProvider);
        // Without this wait the first report could land in the middle of a test and pass for the
        // link coming back.
        EXPECT_TRUE(test::waitUntil(&link, &NotifierBase::changed, [&link] { return link.state().isKnownOnline(); }));
    }

    // Uses find(), since read() would build the notifier and the check that none exists before a
    // sign-in could not hold.
    PrinterTopologyNotifier* topology() { return _container.find(printerTopologyProvider); }

    // Bilal on the PIN pad; returns once the attempt ended.
    void signIn()
    {
        AuthNotifier& auth = read(authProvider);
        // A second sign-in in the same test reuses the staff list that the first one loaded.
        if (auth.state().availableStaff.isEmpty()) {
            test::await(auth.loadStaff());
        }
        auth.lockRegister();
        auth.selectStaff(auth.state().availableStaff.first());
        // There is no submit call: the digits alone set the attempt off.
        for (const QChar digit : bilalPin) {
            auth.appendDigit(QString(digit));
        }
        // isLoading is also false when no attempt ever began, so the session check after it is
        // what proves the sign-in.
        ASSERT_TRUE(test::waitUntil(&auth, &NotifierBase::changed, [&auth] { return !auth.state().isLoading; }));
        ASSERT_TRUE(auth.state().session.has_value());
    }

    // The first sign-in builds the printers; their first load has ended.
    PrinterTopologyNotifier& startPrinters()
    {
        signIn();
        PrinterTopologyNotifier* printers = topology();
        EXPECT_NE(printers, nullptr);
        // Waiting here keeps the first load from overlapping with whatever the test does next.
        test::await(printersFirstLoad(*printers));
        return *printers;
    }

    // Started with the back end refusing every connection and nothing cached;
    // the back end answers again afterwards.
    PrinterTopologyNotifier& startWithoutPrinters()
    {
        // Has to come before the sign-in, because the sign-in sets off the load that is meant to
        // fail. The sign-in itself gets by on the cached bootstrap.
        goOffline();
        PrinterTopologyNotifier& printers = startPrinters();
        // The message shows that the load ended on its offline path; the empty topology shows that
        // it found no local copy either.
        EXPECT_EQ(printers.state().errorMessage,
                  QStringLiteral("Operating offline: loaded local printer configuration."));
        EXPECT_FALSE(printers.state().topology.has_value());
        // Comes after the load has ended, so that load could not succeed and the terminal stays
        // empty until something asks for another.
        goOnline();
        return printers;
    }

    // The link reported down, then up again.
    void bringTheLinkBack()
    {
        ConnectivityStatusNotifier& link = read(connectivityStatusProvider);
        _monitor.setLinkTypes({QStringLiteral("none")});
        // The down state has to arrive before the link is raised. Otherwise the second wait could
        // be met by the old online state, and no change of the link would have been seen.
        ASSERT_TRUE(test::waitUntil(&link, &NotifierBase::changed, [&link] { return !link.state().isOnline; }));
        _monitor.setLinkTypes({QStringLiteral("wifi")});
        ASSERT_TRUE(test::waitUntil(&link, &NotifierBase::changed, [&link] { return link.state().isOnline; }));
    }

    // A topology seen while a load is still running does not count, since that load may yet change
    // the state.
    static bool holdsItsPrinters(const PrinterTopologyNotifier& printers)
    {
        return printers.state().topology.has_value() && !printers.state().isLoading;
    }

    static void waitForPrinters(PrinterTopologyNotifier& printers)
    {
        ASSERT_TRUE(
            test::waitUntil(&printers, &NotifierBase::changed, [&printers] { return holdsItsPrinters(printers); }));
    }

    // Built after the base's _container and destroyed before it, so the container is there for the
    // starter's whole life.
    PrinterTopologyStarter _starter{_container};
};

// What tells the register to try its printers again.
enum class Occasion { nextSignIn, settingsSync, linkBack };

struct OccasionCase {
    const char* name;
    Occasion occasion;
};

class PrinterStartOccasion : public PrinterStart, public ::testing::WithParamInterface<OccasionCase> {
protected:
    void bringTheOccasion()
    {
        switch (GetParam().occasion) {
        // Both tests have signed in once through startPrinters(), so this is a second sign-in on
        // the same container.
        case Occasion::nextSignIn:
            signIn();
            break;
        case Occasion::settingsSync:
            test::await(read(stationCoordinatorProvider).refreshCurrentStation());
            break;
        case Occasion::linkBack:
            bringTheLinkBack();
            break;
        }
    }
};

TEST_P(PrinterStartOccasion, BringsThePrintersToATerminalThatStartedWithout)
{
    PrinterTopologyNotifier& printers = startWithoutPrinters();

    bringTheOccasion();

    waitForPrinters(printers);
    // The message left by the offline start has to go once a load succeeds.
    EXPECT_EQ(printers.state().errorMessage, std::nullopt);
    ASSERT_TRUE(printers.state().selectedCashierPrinter().has_value());
    EXPECT_EQ(printers.state().selectedCashierPrinter()->name, QStringLiteral("Counter Receipt"));
    ASSERT_TRUE(printers.state().selectedBaseKitchenPrinter().has_value());
    EXPECT_EQ(printers.state().selectedBaseKitchenPrinter()->name, QStringLiteral("Hot Kitchen"));
}

TEST_P(PrinterStartOccasion, LeavesATerminalThatHoldsItsPrintersAlone)
{
    PrinterTopologyNotifier& printers = startPrinters();
    ASSERT_TRUE(holdsItsPrinters(printers));
    printers.setCashierPrinter(13); // an edit a load would replace
    // Counting starts after the edit, so the edit's own signal is not in the total.
    int changes = 0;
    QObject::connect(&printers, &NotifierBase::changed, &printers, [&changes] { ++changes; });

    bringTheOccasion();

    EXPECT_EQ(changes, 0);
    EXPECT_EQ(printers.state().activeConfig.cashierPrinterId, 13);
    // The single GET is the first load's; a second one would mean that the occasion loaded again.
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("GET"), topologyRoute).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Occasions, PrinterStartOccasion,
                         ::testing::Values(OccasionCase{"nextSignIn", Occasion::nextSignIn},
                                           OccasionCase{"settingsSync", Occasion::settingsSync},
                                           OccasionCase{"linkBack", Occasion::linkBack}),
                         test::paramCaseName<OccasionCase>);

// What keeps a terminal without printers from loading them when the link
// comes back.
enum class Block { loadUnderWay, saveUnderWay, settingsOpen };

struct BlockCase {
    const char* name;
    Block block;
};

class PrinterStartBlocked : public PrinterStart, public ::testing::WithParamInterface<BlockCase> {
protected:
    // Starts the block; what it returns ends it.
    std::function<void()> block(PrinterTopologyNotifier& printers)
    {
        switch (GetParam().block) {
        case Block::loadUnderWay: {
            // A load that meets a 503 with nothing cached, answered once unblocked.
            _backend.queueReply(QStringLiteral("GET"), topologyRoute, test::ScriptedReply{.status = 503});
            // Holding the reply keeps the load unfinished for as long as the test needs it.
            const std::shared_ptr<test::ReplyHold> hold = _backend.holdNext(QStringLiteral("GET"), topologyRoute);
            // The task sits in a shared_ptr because std::function needs a copyable callable and a
            // QCoro::Task can only be moved.
            auto loading = std::make_shared<QCoro::Task<>>(printers.loadTopology());
            return [hold, loading] {
                // The release comes first: awaiting a load whose reply is still held would not
                // end.
                hold->release();
                test::await(std::move(*loading));
            };
        }
        case Block::saveUnderWay: {
            const std::shared_ptr<test::ReplyHold> hold =
                _backend.holdNext(QStringLiteral("POST"), QStringLiteral("/printers/terminal-config"));
            auto saving = std::make_shared<QCoro::Task<bool>>(printers.saveRoleConfiguration());
            return [hold, saving] {
                hold->release();
                // The save has to succeed once released, so the block ends in the ordinary way and
                // not through an error.
                EXPECT_TRUE(test::await(std::move(*saving)));
            };
        }
        case Block::settingsOpen: {
            auto sheet = std::make_shared<PrinterSettingsController>(printers);
            // By now the lambda holds the last reference, so reset() destroys the controller and
            // thereby ends the block. It is mutable because reset() changes the captured pointer.
            return [sheet]() mutable { sheet.reset(); };
        }
        }
        return [] {};
    }
};

TEST_P(PrinterStartBlocked, LoadsThemAtTheNextOccasionOnly)
{
    PrinterTopologyNotifier& printers = startWithoutPrinters();
    // Starts before the counter is connected, because starting a load or a save may itself emit
    // changed.
    const std::function<void()> unblock = block(printers);
    int changes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&printers, &NotifierBase::changed, &printers, [&changes] { ++changes; });

    bringTheLinkBack();

    EXPECT_EQ(changes, 0);
    // Disconnected before unblocking, since the load or save that now finishes may emit as well.
    QObject::disconnect(counting);
    unblock();
    // The missed occasion is not made up for when the block ends; only the next one loads the
    // printers.
    EXPECT_FALSE(printers.state().topology.has_value());

    bringTheLinkBack();

    waitForPrinters(printers);
}

INSTANTIATE_TEST_SUITE_P(Blocks, PrinterStartBlocked,
                         ::testing::Values(BlockCase{"loadUnderWay", Block::loadUnderWay},
                                           BlockCase{"saveUnderWay", Block::saveUnderWay},
                                           BlockCase{"settingsOpen", Block::settingsOpen}),
                         test::paramCaseName<BlockCase>);

TEST_F(PrinterStart, TheTopologyStartsAtTheFirstSignInAndFollowsAStationSwitch)
{
    // Loading the staff list is not yet a sign-in, so the notifier must still not exist.
    test::await(read(authProvider).loadStaff());
    EXPECT_EQ(topology(), nullptr);

    EXPECT_EQ(startPrinters().state().activeConfig.kitchenRoutingMode, KitchenRoutingMode::multi);

    test::await(
        read(terminalConfigServiceProvider)
            .setLocationAndTerminal(1, QStringLiteral("Gulberg"), QStringLiteral("2"), QStringLiteral("Till 2")));

    // Terminal 2 of the seed prints every docket on the kitchen printer.
    ASSERT_NE(topology(), nullptr);
    // Looks the notifier up again instead of keeping a reference from before the switch, so the
    // test holds whether or not the switch rebuilt it.
    test::await(printersFirstLoad(*topology()));
    EXPECT_EQ(topology()->state().activeConfig.kitchenRoutingMode, KitchenRoutingMode::single);
}

} // namespace
