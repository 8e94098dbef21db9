/*
 * Runs the station coordinator on a whole register with a scripted back end and checks what a
 * switch or a refresh leaves in each holder. The fixture loads the register at one branch, rings
 * up a ticket and prepares the bootstrap of another branch. A test then scripts the replies, makes
 * one coordinator call and compares the request log and the holders' states with what that call
 * should give. Refused switches and failed refreshes are held against a snapshot taken just before
 * the call.
 */
#include "pos/providers/station_coordinator.h"

#include "core/api/api_exception.h"
#include "core/config/terminal_config_service.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/register_fixture.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/providers/shift_notifier.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/failure_of.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

const AvailableLocation dhaBranch{2, QStringLiteral("DHA Branch"), {}};
const AvailableTerminal dhaCounter{3, QStringLiteral("DHA Counter"), false};

QList<qint64> menuIdsOf(const QList<MenuItem>& menus)
{
    QList<qint64> ids;
    for (const MenuItem& menu : menus) {
        ids.append(menu.id);
    }
    return ids;
}

// A register on the seed's Gulberg branch with every holder loaded and a
// dine-in ticket rung up; the fake back end answers the next requests as the
// DHA branch would (no dine-in, tax 13 % cash and 8 % card, its own menu,
// shift and customers).
class StationSwitch : public test::RegisterFixture {
protected:
    // The checks here are EXPECT_*, since GoogleTest's ASSERT_* returns from the function and
    // cannot stand in a constructor. A wait that fails is therefore recorded and set-up goes on.
    StationSwitch()
        : _auth(read(authProvider))
        , _cart(read(cartProvider))
        , _catalog(read(catalogProvider))
        , _shift(read(shiftProvider))
        , _customers(read(customerProvider))
        , _coordinator(read(stationCoordinatorProvider))
    {
        // bootstrapData is dereferenced further down, so the live bootstrap has to be in first.
        EXPECT_TRUE(test::waitUntil(&_auth, &NotifierBase::changed, [this] { return _auth.state().isLiveBootstrap; }));
        EXPECT_TRUE(
            test::waitUntil(&_catalog, &NotifierBase::changed, [this] { return !_catalog.state().menus.isEmpty(); }));
        test::await(_shift.checkCurrentShift());
        _cart.addItem(test::karahi);
        // A copy, so the edits that follow leave the auth holder's own bootstrap as it is.
        _dhaBootstrap = *_auth.state().bootstrapData;
        _dhaBootstrap["location"]["id"] = 2;
        _dhaBootstrap["location"]["name"] = "DHA Branch";
        _dhaBootstrap["location"]["has_dinein"] = false;
        _dhaBootstrap["settings"]["default_order_type"] = "";
        _dhaBootstrap["tax"] = {{"is_tax_enabled", true}, {"cash_tax_rate", 13}, {"card_tax_rate", 8}};
        // Drops the requests of set-up, so that the counts below, 6 for a switch and 5 for a
        // refresh, cover the coordinator's call alone.
        takeRequestLog();
    }

    // Queues the replies for four GET routes. The bootstrap is copied into its reply here, so a
    // test has to finish editing _dhaBootstrap before it calls this.
    void answerAsDha(const Json& bootstrap)
    {
        const auto reply = [this](const char* path, Json data) {
            _backend.queueReply(QStringLiteral("GET"), QString::fromUtf8(path), {.body = {{"data", std::move(data)}}});
        };
        reply("/bootstrap", bootstrap);
        reply("/catalog",
              {{"categories", {{{"id", 9}, {"name", "Rice"}}}},
               {"menus", {{{"id", 901}, {"name", "DHA Biryani"}, {"price", 650.0}, {"category_ids", {9}}}}}});
        reply("/shifts/current", Json::parse(R"({"has_active_shift": true, "shift": {"id": 77, "user_id": 8,
                  "user_name": "Hina Tariq", "location_id": 2, "terminal_id": 3, "status": "open",
                  "opening_float": 3000.0, "opened_at": "2025-03-09T09:30:00+05:00"}})"));
        reply("/customers", Json::parse(R"({"customers": [{"id": 611, "name": "Ayesha Malik"}]})"));
    }

    // The customers' prefetch, which the coordinator does not await, has
    // filled the list: no repository call outlives the test.
    void waitForCustomers()
    {
        // A failed ASSERT_* leaves this helper only; the calling test carries on with its next
        // line.
        ASSERT_TRUE(test::waitUntil(&_customers, &NotifierBase::changed,
                                    [this] { return !_customers.state().searchResults.isEmpty(); }));
    }

    void queueOutboxRow(const QString& key, const QString& status)
    {
        OutboxRepository& outbox = read(outboxRepositoryProvider);
        test::await(outbox.enqueue(QStringLiteral("cash_drop"), key, Json{{"amount", 500}}));
        test::await(outbox.markStatus(key, status));
    }

    // What a refused switch must leave as it was.
    struct Snapshot {
        // Compared as a pointer in expectUnchanged, so a refused switch has to leave the very same
        // object, not an equal one. Holding it here also keeps the old object alive, so a new one
        // cannot turn up at its address.
        std::shared_ptr<const Json> bootstrap;
        PosSettingsModel settings;
        CartState cart;
        CatalogState catalog;
        std::optional<ShiftSummary> shift;
        qint64 locationId = 0;
        QString terminalId;
    };

    Snapshot snapshot()
    {
        const TerminalConfigService& config = read(terminalConfigServiceProvider);
        return {_auth.state().bootstrapData,
                read(posSettingsProvider).state(),
                _cart.state(),
                _catalog.state(),
                _shift.state().activeShift,
                config.locationId(),
                config.terminalId()};
    }

    void expectUnchanged(const Snapshot& before)
    {
        const Snapshot after = snapshot();
        EXPECT_EQ(after.bootstrap, before.bootstrap);
        EXPECT_EQ(after.settings, before.settings);
        EXPECT_EQ(after.cart, before.cart);
        EXPECT_EQ(after.catalog, before.catalog);
        EXPECT_EQ(after.shift, before.shift);
        EXPECT_EQ(after.locationId, before.locationId);
        EXPECT_EQ(after.terminalId, before.terminalId);
    }

    AuthNotifier& _auth;
    CartNotifier& _cart;
    CatalogNotifier& _catalog;
    ShiftNotifier& _shift;
    CustomerNotifier& _customers;
    StationCoordinator& _coordinator;
    Json _dhaBootstrap;
};

// A full switch makes six requests in fixed steps: announcement, bootstrap, the two catalogue
// requests in either order, shift, customers. The holders are then checked one after another for
// the new branch's data.
TEST_F(StationSwitch, ReloadsEveryHolderForTheNewStationInOrder)
{
    // A dead_letter row does not hold the switch back, whereas a failed one does, as the first
    // case of Refusals shows.
    queueOutboxRow(QStringLiteral("drop_dead"), QStringLiteral("dead_letter"));
    answerAsDha(_dhaBootstrap);

    test::await(_coordinator.switchStationAndRefresh(dhaBranch, dhaCounter));
    waitForCustomers();

    // Copied before takeRequestLog, which empties the record; the bodies and headers are still
    // needed below.
    const QList<test::RecordedRequest> requests = _backend.requests();
    const QStringList log = takeRequestLog();
    ASSERT_EQ(log.size(), 6);
    EXPECT_THAT(log.mid(0, 2), ElementsAre("POST /system/switch-location", "GET /bootstrap"));
    EXPECT_THAT(log.mid(2, 2), UnorderedElementsAre("GET /catalog", "GET /catalog/affinities"));
    EXPECT_THAT(log.mid(4), ElementsAre("GET /shifts/current", "GET /customers"));
    EXPECT_EQ(requests.first().json(), (Json{{"location_id", 2}}));
    // Skips the announcement: what is checked is that every request after it already carries the
    // new station, including the bootstrap.
    for (const test::RecordedRequest& request : requests.mid(1)) {
        EXPECT_EQ(request.headers.value(QStringLiteral("x-location-id")), QStringLiteral("2"))
            << request.path.toStdString();
        EXPECT_EQ(request.headers.value(QStringLiteral("x-terminal-id")), QStringLiteral("3"))
            << request.path.toStdString();
    }

    EXPECT_EQ(*_auth.state().bootstrapData, _dhaBootstrap);
    EXPECT_EQ(read(posSettingsProvider).state().locationName, QStringLiteral("DHA Branch"));
    EXPECT_TRUE(_cart.isCartEmpty());
    EXPECT_EQ(_cart.state().orderType, QStringLiteral("collection"));
    EXPECT_DOUBLE_EQ(_cart.state().taxRate, 13);
    EXPECT_DOUBLE_EQ(_cart.state().cardTaxRate, 8);
    EXPECT_EQ(menuIdsOf(_catalog.state().menus), QList<qint64>{901});
    ASSERT_TRUE(_shift.state().activeShift.has_value());
    EXPECT_EQ(_shift.state().activeShift->id, 77);
    EXPECT_EQ(_customers.state().searchResults.first().id, 611);
    EXPECT_EQ(read(terminalConfigServiceProvider).locationId(), 2);
    EXPECT_EQ(read(terminalConfigServiceProvider).terminalId(), QStringLiteral("3"));
}

// A load begun for the old station and answered last must not overwrite the new catalogue. The old
// reply is held back, the switch runs to its end, and then the reply is let go.
TEST_F(StationSwitch, OldStationsCatalogueAnsweredAfterTheSwitchDoesNotReturn)
{
    const auto oldLoad = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/catalog"));
    QCoro::Task<> retry = _catalog.loadCatalog();
    // Waits until the old request has arrived and is held. Only then are the new branch's replies
    // queued, so the old load cannot use up the one for /catalog.
    ASSERT_TRUE(test::waitUntil(oldLoad.get(), &test::ReplyHold::requestHeld, [&] { return oldLoad->isHolding(); }));
    answerAsDha(_dhaBootstrap);

    test::await(_coordinator.switchStationAndRefresh(dhaBranch, dhaCounter));
    waitForCustomers();
    ASSERT_EQ(menuIdsOf(_catalog.state().menus), QList<qint64>{901});
    oldLoad->release();
    // The old load has to finish before the check, or its result could still be on the way.
    test::await(std::move(retry));

    EXPECT_EQ(menuIdsOf(_catalog.state().menus), QList<qint64>{901});
}

struct Refusal {
    const char* name;
    const char* waitingRowStatus; // an outbox row left in this status, or none
    // Has no effect in the waiting-row case, where the expected log is empty and the announcement
    // is not sent.
    int announcementStatus;
    QString expectedCode;
    QString expectedMessage;
    QStringList expectedLog;
};

class StationSwitchRefusal : public StationSwitch, public ::testing::WithParamInterface<Refusal> { };

TEST_P(StationSwitchRefusal, ChangesNothing)
{
    const Refusal& refusal = GetParam();
    if (refusal.waitingRowStatus != nullptr) {
        queueOutboxRow(QStringLiteral("drop_1"), QString::fromUtf8(refusal.waitingRowStatus));
    }
    // The body's code is FORBIDDEN for each status. The 401 case expects that code too, so the
    // error takes its code from the body and not from the HTTP status.
    _backend.setReply(QStringLiteral("POST"), QStringLiteral("/system/switch-location"),
                      {.status = refusal.announcementStatus,
                       .body = {{"success", false}, {"code", "FORBIDDEN"}, {"message", "Not your branch"}}});
    // The new branch's data stands ready, so a switch that carried on in spite of the refusal
    // would show in the snapshot.
    answerAsDha(_dhaBootstrap);
    const Snapshot before = snapshot();

    const ApiException error = test::failureOf(_coordinator.switchStationAndRefresh(dhaBranch, dhaCounter));

    EXPECT_EQ(error.code(), refusal.expectedCode);
    EXPECT_EQ(error.message(), refusal.expectedMessage);
    EXPECT_EQ(takeRequestLog(), refusal.expectedLog);
    expectUnchanged(before);
}

// In the first case the announcement would be accepted with 200, so the waiting row alone causes
// the refusal, and the 1 in the message is the one row queued by the test.
INSTANTIATE_TEST_SUITE_P(
    Refusals, StationSwitchRefusal,
    ::testing::Values(Refusal{"a failed row waits",
                              "failed",
                              200,
                              StationCoordinator::pendingOutboxCode,
                              QStringLiteral("Cannot switch station: 1 offline record(s) pending sync. Please "
                                             "reconnect to the internet to flush orders first."),
                              {}},
                      Refusal{"announcement forbidden",
                              nullptr,
                              403,
                              QStringLiteral("FORBIDDEN"),
                              QStringLiteral("Not your branch"),
                              {QStringLiteral("POST /system/switch-location")}},
                      Refusal{"announcement unauthorised",
                              nullptr,
                              401,
                              QStringLiteral("FORBIDDEN"),
                              QStringLiteral("Not your branch"),
                              {QStringLiteral("POST /system/switch-location")}}),
    test::paramCaseName<Refusal>);

struct NewBranch {
    const char* name;
    const char* defaultOrderType;
    bool hasDinein;
    bool hasCollection;
    const char* expectedOrderType;
};

class StationSwitchOrderType : public StationSwitch, public ::testing::WithParamInterface<NewBranch> { };

TEST_P(StationSwitchOrderType, FollowsTheNewBranch)
{
    const NewBranch& branch = GetParam();
    _cart.setOrderType(QStringLiteral("dinein"));
    _dhaBootstrap["settings"]["default_order_type"] = branch.defaultOrderType;
    _dhaBootstrap["location"]["has_dinein"] = branch.hasDinein;
    _dhaBootstrap["location"]["has_collection"] = branch.hasCollection;
    answerAsDha(_dhaBootstrap);

    test::await(_coordinator.switchStationAndRefresh(dhaBranch, dhaCounter));
    waitForCustomers();

    EXPECT_EQ(_cart.state().orderType, QString::fromUtf8(branch.expectedOrderType));
}

// With an empty default, dine-in is the result where offered, else collection where offered, else
// delivery. A named default is taken first: the last branch offers dine-in and collection and
// still ends on delivery.
INSTANTIATE_TEST_SUITE_P(Branches, StationSwitchOrderType,
                         ::testing::Values(NewBranch{"takeaway without dine in", "", false, true, "collection"},
                                           NewBranch{"delivery only", "", false, false, "delivery"},
                                           NewBranch{"dine in kept", "", true, false, "dinein"},
                                           NewBranch{"the default whatever is offered", "delivery", true, true,
                                                     "delivery"}),
                         test::paramCaseName<NewBranch>);

TEST_F(StationSwitch, RefreshKeepsTheTicketAndTakesTheNewSettingsAndTax)
{
    // Differs from the new default, delivery, so the check below shows that the refresh did not
    // apply that default to the open ticket.
    _cart.setOrderType(QStringLiteral("counter"));
    // Puts the present location back, so the replies describe the same station with new settings
    // and tax.
    _dhaBootstrap["location"] = (*_auth.state().bootstrapData)["location"];
    _dhaBootstrap["settings"]["default_order_type"] = "delivery";
    answerAsDha(_dhaBootstrap);

    test::await(_coordinator.refreshCurrentStation());
    waitForCustomers();

    const QStringList log = takeRequestLog();
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log.first(), QStringLiteral("GET /bootstrap"));
    EXPECT_THAT(log.mid(1, 2), UnorderedElementsAre("GET /catalog", "GET /catalog/affinities"));
    EXPECT_THAT(log.mid(3), ElementsAre("GET /shifts/current", "GET /customers"));
    EXPECT_EQ(read(posSettingsProvider).state().defaultOrderType, QStringLiteral("delivery"));
    EXPECT_EQ(_cart.state().orderType, QStringLiteral("counter"));
    EXPECT_EQ(_cart.state().items.size(), 1);
    EXPECT_DOUBLE_EQ(_cart.state().taxRate, 13);
    EXPECT_EQ(menuIdsOf(_catalog.state().menus), QList<qint64>{901});
}

struct RefreshFault {
    const char* name;
    const char* path; // the route that fails; none: every request
    test::ScriptedReply reply;
    const char* stepNotTaken; // the request of the next step, which the refresh never makes
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefreshFault. It makes failure output show the case's name instead of the struct's bytes.
void PrintTo(const RefreshFault& value, std::ostream* out)
{
    *out << value.name;
}

class RefreshWithoutTheBackEnd : public StationSwitch, public ::testing::WithParamInterface<RefreshFault> { };

// The register keeps selling from what it had; the caller hears of the failure.
TEST_P(RefreshWithoutTheBackEnd, PassesTheFailureOnAndKeepsTheCachedStation)
{
    const RefreshFault& fault = GetParam();
    if (fault.path == nullptr) {
        _backend.limitRequests(100, fault.reply);
    } else {
        _backend.setReply(QStringLiteral("GET"), QString::fromUtf8(fault.path), fault.reply);
    }
    const Snapshot before = snapshot();

    const ApiException error = test::failureOf(_coordinator.refreshCurrentStation());
    _backend.limitRequests(0, {});

    EXPECT_TRUE(error.isTransient()) << error.toString().toStdString();
    EXPECT_THAT(takeRequestLog(), ::testing::Not(::testing::Contains(QString::fromUtf8(fault.stepNotTaken))));
    const Snapshot after = snapshot();
    // Compared by content here: when the catalogue is the step that fails, the bootstrap has
    // already been fetched again, so an equal object may have taken the old one's place.
    EXPECT_EQ(*after.bootstrap, *before.bootstrap);
    EXPECT_EQ(after.settings, before.settings);
    EXPECT_EQ(after.cart, before.cart);
    EXPECT_EQ(menuIdsOf(after.catalog.menus), menuIdsOf(before.catalog.menus));
    // The failure goes to the caller; the catalogue holder must not keep a message of its own.
    EXPECT_EQ(after.catalog.errorMessage, std::nullopt);
    EXPECT_EQ(after.shift, before.shift);
}

// The first two cases stop at the bootstrap, so no catalogue request follows. The third gets past
// the bootstrap and stops before the shift.
INSTANTIATE_TEST_SUITE_P(
    Faults, RefreshWithoutTheBackEnd,
    ::testing::Values(RefreshFault{"no answer at all", nullptr, {.dropConnection = true}, "GET /catalog"},
                      RefreshFault{"bootstrap unavailable", "/bootstrap", {.status = 503}, "GET /catalog"},
                      RefreshFault{
                          "catalogue without answer", "/catalog", {.dropConnection = true}, "GET /shifts/current"}),
    test::paramCaseName<RefreshFault>);

TEST_F(StationSwitch, RefreshPassesOnABootstrapTheSettingsCannotRead)
{
    // ui_scale is text in a readable bootstrap; a number makes the JSON library throw type_error,
    // which reaches the caller unchanged.
    _dhaBootstrap["settings"]["ui_scale"] = 3;
    answerAsDha(_dhaBootstrap);

    EXPECT_THROW(test::await(_coordinator.refreshCurrentStation()), Json::type_error);

    // The bootstrap is read into the settings before the catalogue step, so no other request goes
    // out and the nine menus of the seed stay.
    EXPECT_THAT(takeRequestLog(), ElementsAre("GET /bootstrap"));
    EXPECT_EQ(menuIdsOf(_catalog.state().menus).size(), 9);
}

} // namespace
