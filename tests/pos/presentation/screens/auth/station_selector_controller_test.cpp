/*
 * Drives the station selector's controller against a scripted back end, from loading the offered
 * stations to storing a new one. Each test prepares the replies or the outbox first, gets a
 * controller whose first load has ended from loadedSelector(), and then reads its cards and texts
 * or calls switchTo(). A switch that succeeds shows in the terminal configuration and the request
 * log; a refused one must leave the configured terminal at "1". Locations and terminals are
 * addressed by their position in the list, not by their id.
 */
#include "pos/presentation/screens/auth/station_selector_controller.h"

#include "core/config/terminal_config_service.h"
#include "core/storage/local_database_service.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/register_fixture.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/station_coordinator.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/outbox_repository.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// The seed's tenant offers Gulberg Branch (1) with "Front Counter" (1,
// default) and "Patio Register" (2); the terminal stands at location 1.
class StationSelectorControllerTest : public test::RegisterFixture {
protected:
    // Replies and outbox rows that the first load or the switch should meet have to be set up
    // before this call where the load reads them, since it returns after that load has ended. It
    // uses EXPECT rather than ASSERT because googletest's fatal assertions work only in functions
    // that return void.
    std::unique_ptr<StationSelectorController> loadedSelector(bool isBackEndReachable = true)
    {
        // The sign-in state's own first load ends before the sheet opens, as it does on the PIN pad.
        AuthNotifier& auth = read(authProvider);
        if (isBackEndReachable) {
            EXPECT_TRUE(
                test::waitUntil(&auth, &NotifierBase::changed, [&auth] { return auth.state().isLiveBootstrap; }));
        } else {
            // Without a back end no live bootstrap will arrive, so waiting for one would run into
            // the time limit. The staff load is awaited directly instead, followed by an empty
            // database job.
            test::await(auth.loadStaff());
            test::await(
                read(localDatabaseServiceProvider).run(read(localDatabaseServiceProvider), [](Db&) { return true; }));
        }
        auto selector = std::make_unique<StationSelectorController>(
            read(authProvider), read(stationCoordinatorProvider), read(terminalConfigServiceProvider));
        // Nothing here asks for a load: the controller starts one itself, and the test waits until
        // it is no longer loading.
        EXPECT_TRUE(test::waitUntil(selector.get(), &NotifierBase::changed,
                                    [&selector] { return !selector->state().isLoading; }));
        return selector;
    }

    // Replaces the whole bootstrap reply, so it holds nothing but these locations. It affects the
    // loads that come after it; a controller that has already loaded needs loadLocations() to see
    // the change.
    void offerLocations(const Json& locations)
    {
        _backend.setReply(QStringLiteral("GET"), QStringLiteral("/bootstrap"),
                          {200, Json{{"success", true}, {"data", Json{{"available_locations", locations}}}}});
    }

    const TerminalConfigService& config() { return read(terminalConfigServiceProvider); }
};

// The second line of a terminal card depends on the default flag: the default register reads
// "Primary Default Terminal", the other one shows its id as "Station #2". Neither is marked as
// current before a switch has been made, although the configured terminal id is already "1".
TEST_F(StationSelectorControllerTest, ListsTheOfferedStationsWithTheActiveLocationSelected)
{
    const auto selector = loadedSelector();

    EXPECT_EQ(selector->state().errorText, std::nullopt);
    EXPECT_EQ(selector->locationCards(),
              (QList<LocationCardView>{
                  {QStringLiteral("Gulberg Branch"), QStringLiteral("Location ID #1 • 2 registers"), true, true}}));
    EXPECT_EQ(selector->terminalHeading(), QStringLiteral("SELECT REGISTER TERMINAL FOR GULBERG BRANCH"));
    EXPECT_EQ(
        selector->terminalCards(),
        (QList<TerminalCardView>{{QStringLiteral("Front Counter"), QStringLiteral("Primary Default Terminal"), false},
                                 {QStringLiteral("Patio Register"), QStringLiteral("Station #2"), false}}));
}

TEST_F(StationSelectorControllerTest, SwitchingStoresTheNewStationAndLoadsItsBootstrap)
{
    const auto selector = loadedSelector();
    // Empties the log of the requests made while loading, or their GET /bootstrap would be counted
    // as the switch's own.
    takeRequestLog();

    // The argument is a position: 1 is the second card, "Patio Register", whose id is 2. That is
    // why the stored terminal id below is "2".
    EXPECT_TRUE(test::await(selector->switchTo(1)));
    // The customers' reload, which the switch starts and does not await, ends within the test.
    CustomerNotifier& customers = read(customerProvider);
    ASSERT_TRUE(test::waitUntil(&customers, &NotifierBase::changed, [&customers] {
        return !customers.state().searchResults.isEmpty() && !customers.state().isSearching;
    }));

    // Other requests may fall between the two that matter, so they are dropped before the order is
    // compared. Taking just the first two entries also tolerates a further bootstrap later on.
    QStringList log = takeRequestLog();
    log.removeIf([](const QString& request) {
        return request != QStringLiteral("POST /system/switch-location") && request != QStringLiteral("GET /bootstrap");
    });
    EXPECT_EQ(log.mid(0, 2),
              (QStringList{QStringLiteral("POST /system/switch-location"), QStringLiteral("GET /bootstrap")}));
    EXPECT_EQ(config().terminalId(), QStringLiteral("2"));
    EXPECT_EQ(selector->currentLine(), QStringLiteral("Current: Gulberg Branch • Patio Register"));
    EXPECT_EQ(selector->terminalCards().at(1).isCurrent, true);
    EXPECT_EQ(selector->terminalCards().at(0).isCurrent, false);
}

struct RefusalCase {
    const char* name;
    int status;
};

// googletest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const RefusalCase& value, std::ostream* out)
{
    *out << value.name;
}

class RefusedSwitch : public StationSelectorControllerTest, public ::testing::WithParamInterface<RefusalCase> { };

// Both statuses must act as a plain refusal: the back end's own message is shown, loading ends,
// and neither the terminal id nor the terminal name is written. The id is still "1" and the name
// still empty, as before the attempt.
TEST_P(RefusedSwitch, ShowsItsMessageAndStoresNothing)
{
    const auto selector = loadedSelector();
    _backend.setReply(
        QStringLiteral("POST"), QStringLiteral("/system/switch-location"),
        {GetParam().status,
         Json{{"success", false}, {"code", "FORBIDDEN"}, {"message", "This register belongs elsewhere."}}});

    EXPECT_FALSE(test::await(selector->switchTo(1)));

    EXPECT_EQ(selector->state().errorText, QStringLiteral("This register belongs elsewhere."));
    EXPECT_FALSE(selector->state().isLoading);
    EXPECT_EQ(config().terminalId(), QStringLiteral("1"));
    EXPECT_EQ(config().activeTerminalName(), QString());
}

INSTANTIATE_TEST_SUITE_P(Statuses, RefusedSwitch,
                         ::testing::Values(RefusalCase{"unauthorised", 401}, RefusalCase{"forbidden", 403}));

// Two rows wait in the outbox, so the switch is refused and the message counts them. No reply for
// the switch is scripted, as the refusal comes from what is stored on the terminal.
TEST_F(StationSelectorControllerTest, WaitingOutboxRowsRefuseTheSwitch)
{
    OutboxRepository& outbox = read(outboxRepositoryProvider);
    test::await(outbox.enqueue(QStringLiteral("cash_drop"), QStringLiteral("drop_1"), Json{{"amount", 500}}));
    test::await(outbox.enqueue(QStringLiteral("cash_drop"), QStringLiteral("drop_2"), Json{{"amount", 200}}));
    const auto selector = loadedSelector();

    EXPECT_FALSE(test::await(selector->switchTo(1)));

    EXPECT_EQ(selector->state().errorText,
              QStringLiteral("Cannot switch station: 2 offline record(s) pending sync. Please reconnect to the "
                             "internet to flush orders first."));
    EXPECT_EQ(config().terminalId(), QStringLiteral("1"));
}

// An empty list must end in a message and no cards, not in a substitute station. A location
// without registers is still listed, but it offers a notice in place of terminal cards and cannot
// be switched to.
TEST_F(StationSelectorControllerTest, NoMadeUpStationIsOffered)
{
    offerLocations(Json::array());
    auto selector = loadedSelector();
    EXPECT_EQ(selector->state().errorText, StationSelectorController::noLocationsText);
    EXPECT_TRUE(selector->locationCards().isEmpty());
    EXPECT_TRUE(selector->terminalCards().isEmpty());

    offerLocations(Json::array({Json{{"id", 4}, {"name", "Model Town"}, {"terminals", Json::array()}},
                                Json{{"id", 1}, {"name", "Gulberg Branch"}, {"terminals", Json::array()}}}));
    test::await(selector->loadLocations());
    // The terminal's own location, id 1, comes second in the list, so position 1 is selected
    // rather than the first entry. Selecting position 0 then moves to Model Town, which has id 4.
    EXPECT_EQ(selector->state().selectedLocation, 1);
    selector->selectLocation(0);
    EXPECT_TRUE(selector->terminalCards().isEmpty());
    EXPECT_EQ(selector->terminalNotice(),
              QStringLiteral("No register terminals are set up at Model Town. Ask a manager to add one, then retry."));
    EXPECT_FALSE(test::await(selector->switchTo(0)));
    EXPECT_EQ(config().terminalId(), QStringLiteral("1"));
}

TEST_F(StationSelectorControllerTest, AnUnreachableBackEndShowsTheFailureInsteadOfAList)
{
    // The connection has to go before the controller is built, because its first load starts with
    // it and would otherwise succeed.
    disconnectBackend();
    const auto selector = loadedSelector(false);
    ASSERT_TRUE(selector->state().errorText.has_value());
    EXPECT_FALSE(selector->state().errorText->isEmpty());
    EXPECT_TRUE(selector->state().locations.isEmpty());
}

} // namespace
