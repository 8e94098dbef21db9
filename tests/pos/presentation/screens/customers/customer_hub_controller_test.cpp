/*
 * Tests the customer hub's controller without its widgets, against a recorded back end, a manual
 * clock and a local database. A test calls the hub, waits for the customer state or a request to
 * settle, then checks the hub's state, the requests sent, the outbox and the drawer's cash. To fix
 * the order of two replies, a test holds one before the call that causes it and releases it later.
 * The settlement fixtures build on the hub fixture: one opens the form with tax set, the next also
 * closes the till beneath it.
 */
#include "pos/presentation/screens/customers/customer_hub_controller.h"

#include "core/storage/local_database_service.h"
#include "pos/presentation/screens/customers/case_name_printer.h"
#include "pos/presentation/screens/customers/customers_fixture.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/shift_notifier.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace {

using test::PrintTo;

using test::CustomersFixture;

QStringList namesOf(const QList<CustomerModel>& customers)
{
    QStringList names;
    for (const CustomerModel& customer : customers) {
        names.append(customer.name);
    }
    return names;
}

class CustomerHubControllerTest : public CustomersFixture {
protected:
    // Gives the query strings of the customer searches that reached the back end; an empty list
    // means that no search was sent.
    QStringList searchQueries()
    {
        QStringList queries;
        for (const test::RecordedRequest& request :
             _backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/customers"))) {
            queries.append(request.query);
        }
        return queries;
    }

    // Returns once the back end holds the request, which proves the call is in flight. A failed
    // `ASSERT` leaves this helper but not the calling test.
    void waitHeld(const std::shared_ptr<test::ReplyHold>& hold)
    {
        ASSERT_TRUE(test::waitUntil(hold.get(), &test::ReplyHold::requestHeld, [&] { return hold->isHolding(); }));
    }

    // Waits until the customer state holder has settled its work.
    void waitCustomers(const std::function<bool(const CustomerState&)>& isDone)
    {
        CustomerNotifier& customers = read(customerProvider);
        ASSERT_TRUE(test::waitUntil(&customers, &CustomerNotifier::changed, [&] { return isDone(customers.state()); }));
    }

    // Built after the fixture base it depends on and destroyed before it. A test may also end it
    // early with `reset()`.
    std::unique_ptr<CustomerHubController> _hub = makeHub();
};

// Each step from a view, and the view it leads to.
struct TransitionCase {
    const char* name;
    // A plain function pointer, so a step can't capture anything and works on the hub and customer
    // it is given.
    void (*step)(CustomerHubController& hub, const CustomerModel& customer);
    CustomerHubView expected;
    const char* title;
};

class Transitions : public CustomerHubControllerTest, public ::testing::WithParamInterface<TransitionCase> { };

TEST_P(Transitions, LeadToTheirViewAndTitle)
{
    const TransitionCase& transition = GetParam();
    transition.step(*_hub, imran());
    EXPECT_EQ(_hub->state().activeView, transition.expected);
    EXPECT_EQ(CustomerHubController::titleOf(_hub->state().activeView), QString::fromUtf8(transition.title));
}

INSTANTIATE_TEST_SUITE_P(
    CustomerHub, Transitions,
    ::testing::Values(TransitionCase{"opening", [](CustomerHubController&, const CustomerModel&) {},
                                     CustomerHubView::directory, "Customers"},
                      TransitionCase{"passbook",
                                     [](CustomerHubController& hub, const CustomerModel& c) { hub.openLedger(c); },
                                     CustomerHubView::ledger, "Passbook Ledger"},
                      TransitionCase{"settleFromTile",
                                     [](CustomerHubController& hub, const CustomerModel& c) { hub.openSettle(c); },
                                     CustomerHubView::settle, "Clear Debt / Settle Khata"},
                      TransitionCase{"settleFromPassbook",
                                     [](CustomerHubController& hub, const CustomerModel& c) {
                                         hub.openLedger(c);
                                         hub.openSettle(c);
                                     },
                                     CustomerHubView::settle, "Clear Debt / Settle Khata"},
                      TransitionCase{"backFromSettleSkipsThePassbook",
                                     [](CustomerHubController& hub, const CustomerModel& c) {
                                         // Going back from the settlement form leads to the
                                         // directory even when the form was opened from the
                                         // passbook.
                                         hub.openLedger(c);
                                         hub.openSettle(c);
                                         hub.goBack();
                                     },
                                     CustomerHubView::directory, "Customers"}),
    test::paramCaseName<TransitionCase>);

TEST_F(CustomerHubControllerTest, ViewsHaveTheirTextForm)
{
    EXPECT_EQ(toString(CustomerHubView::directory), QStringLiteral("CustomerHubView.directory"));
    EXPECT_EQ(toString(CustomerHubView::settleSuccess), QStringLiteral("CustomerHubView.settleSuccess"));
}

TEST_F(CustomerHubControllerTest, OpeningSettlementResetsOnlyTheAmountAndTheError)
{
    _hub->openSettle(imran());
    _hub->chooseTender(QStringLiteral("card"));
    _hub->setNotes(QStringLiteral("slip #402"));
    _hub->setAmountText(QStringLiteral("abc"));
    test::await(_hub->submitSettlement());
    // Without an error in place here, the later check that it was reset would prove nothing.
    ASSERT_TRUE(_hub->state().settleError);

    _hub->goBack();
    CustomerModel fractional = imran();
    // A balance with a fraction is filled in with two decimals, so 750.5 becomes "750.50", while
    // Ayesha's below reads plain "0".
    fractional.currentTabBalance = 750.5;
    _hub->openSettle(fractional);

    EXPECT_EQ(_hub->state().settlement.amountText, QStringLiteral("750.50"));
    EXPECT_EQ(_hub->state().settleError, std::nullopt);
    EXPECT_EQ(_hub->state().settlement.tender, QStringLiteral("card"));
    EXPECT_EQ(_hub->state().settlement.notes, QStringLiteral("slip #402"));
    _hub->openSettle(ayesha());
    EXPECT_EQ(_hub->state().settlement.amountText, QStringLiteral("0"));
}

TEST_F(CustomerHubControllerTest, SearchWaitsForTypingToRestAndDiesWithTheSheet)
{
    for (const QString& text : {QStringLiteral("I"), QStringLiteral("Im"), QStringLiteral("Imran")}) {
        _hub->onSearchChanged(text);
        // Each keystroke restarts the 300 ms wait. After three rounds of 299 ms, 897 ms have
        // passed since the first letter, yet no text has rested long enough.
        _clock.advanceMs(299);
    }
    EXPECT_TRUE(searchQueries().isEmpty());
    // This completes 300 ms since "Imran" was typed, so the two shorter texts are never asked for.
    _clock.advanceMs(1);
    waitCustomers([](const CustomerState& state) { return !state.isSearching; });
    EXPECT_EQ(searchQueries(), QStringList{QStringLiteral("q=Imran")});

    _hub->onSearchChanged(QStringLiteral("Ayesha"));
    // The hub is destroyed with a search still waiting; the second that follows would have sent
    // it.
    _hub.reset();
    _clock.advanceMs(1000);
    EXPECT_EQ(searchQueries().size(), 1);
}

TEST_F(CustomerHubControllerTest, ClearingCancelsThePendingSearchAndAsksForTheDefaultList)
{
    _hub->onSearchChanged(QStringLiteral("Imr"));
    _clock.advanceMs(200);
    _hub->onSearchChanged(QString());
    // At 499 ms after "Imr" its own wait would long be over, so an empty list shows that clearing
    // cancelled it. Clearing waits its own 300 ms as well, which end with the next millisecond.
    _clock.advanceMs(299);
    EXPECT_TRUE(searchQueries().isEmpty());
    _clock.advanceMs(1);
    waitForRequests(QStringLiteral("GET"), QStringLiteral("/customers"));
    // An empty text asks for the first 50 customers instead of sending an empty `q`.
    EXPECT_EQ(searchQueries(), QStringList{QStringLiteral("limit=50")});
}

TEST_F(CustomerHubControllerTest, AnEarlierSearchAnsweredLastLeavesTheLaterResults)
{
    // The hold is placed before the search, so it catches the request for Imran; the one for
    // Ayesha is answered normally.
    const auto held = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/customers"));
    _hub->onSearchChanged(QStringLiteral("Imran"));
    _clock.advanceMs(300);
    waitHeld(held);
    _hub->onSearchChanged(QStringLiteral("Ayesha"));
    _clock.advanceMs(300);
    waitCustomers([](const CustomerState& state) { return !state.isSearching; });
    held->release();
    waitForRequests(QStringLiteral("GET"), QStringLiteral("/customers"), 2);
    // The job does nothing, but awaiting it puts a round trip between the released reply and the
    // check. A check made at once could pass before the late answer had been handled.
    test::await(read(localDatabaseServiceProvider).run(read(localDatabaseServiceProvider), [](Db&) { return true; }));

    EXPECT_EQ(namesOf(read(customerProvider).state().searchResults), QStringList{QStringLiteral("Ayesha Malik")});
}

TEST_F(CustomerHubControllerTest, ALedgerFinishingAfterAnotherCustomerIsSelectedIsDropped)
{
    // Only the path of customer 501 is held, so Ayesha's ledger can load while Imran's is still on
    // its way.
    const auto held = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/customers/501/khata/ledger"));
    _hub->openLedger(imran());
    waitHeld(held);
    _hub->goBack();
    _hub->openLedger(ayesha());
    waitCustomers([](const CustomerState& state) { return !state.isLoadingLedger; });
    held->release();
    // Another load for Ayesha is awaited so that the check doesn't run straight after the release.
    // Her ledger is empty, so any entry found would be from Imran's.
    test::await(read(customerProvider).loadLedger(502));

    EXPECT_EQ(read(customerProvider).state().selectedCustomer->id, 502);
    EXPECT_TRUE(read(customerProvider).state().activeLedger.isEmpty());
}

TEST_F(CustomerHubControllerTest, AttachingPutsTheCustomerOnTheTicketAndCloses)
{
    int closings = 0;
    QObject::connect(_hub.get(), &CustomerHubController::closeRequested, _hub.get(), [&closings] { ++closings; });
    _hub->attachToTicket(ayesha());

    const Json onTicket = *read(cartProvider).state().customer;
    EXPECT_EQ(onTicket.at("id"), 502);
    // The id is stored under two keys, `id` and `customer_id`.
    EXPECT_EQ(onTicket.at("customer_id"), 502);
    EXPECT_EQ(onTicket.at("email"), "ayesha@example.com");
    for (const char* absent : {"formatted_telephone", "address", "client_uuid"}) {
        // Fields the customer doesn't have are left out of the ticket, not written as null.
        EXPECT_FALSE(onTicket.contains(absent)) << absent;
    }
    EXPECT_EQ(read(customerProvider).state().selectedCustomer, ayesha());
    EXPECT_EQ(closings, 1);
}

class Settlement : public CustomerHubControllerTest {
protected:
    Settlement()
    {
        // Tax of 16% comes on top of the amount: clearing a debt of 1250 adds 200, so 1450 is
        // collected.
        applySettings(Json::object(), {{"is_tax_enabled", true}, {"is_tax_inclusive", false}, {"cash_tax_rate", 16}});
        test::await(read(customerProvider).searchCustomers(QStringLiteral("Imran")));
        _hub->openSettle(imran());
    }

    // Gives nothing when the customer has no cached row, which keeps a missing row apart from a
    // balance of 0.
    std::optional<double> cachedBalance()
    {
        const QList<SqlRow> found = rows(QStringLiteral("SELECT current_balance FROM cached_customers WHERE id = 501"));
        if (found.isEmpty()) {
            return std::nullopt;
        }
        return found.value(0).value(QStringLiteral("current_balance")).toDouble();
    }
};

TEST_F(Settlement, CashSendsTheDebtClearedAndFillsTheDrawerWithTheTaxedTotal)
{
    test::await(_hub->submitSettlement());

    const QList<test::RecordedRequest> sent =
        _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/customers/501/khata/settle"));
    ASSERT_EQ(sent.size(), 1);
    // The amount is the debt without its tax; rate and mode are sent beside it. The note is the
    // one used when the cashier has typed none.
    EXPECT_EQ(sent[0].json(),
              (Json{{"amount", 1250.0},
                    {"payment_method", "cash"},
                    {"tax_rate", 16.0},
                    {"tax_mode", "exclusive"},
                    {"notes", "POS Debt Settlement"}}));
    // The drawer starts at 5000 and takes the debt with its tax, 1250 + 200.
    EXPECT_DOUBLE_EQ(drawerCash(), 5000 + 1450);
    EXPECT_EQ(_hub->state().activeView, CustomerHubView::settleSuccess);
    ASSERT_TRUE(_hub->state().settleResult);
    EXPECT_FALSE(_hub->state().settleResult->isOffline);
    EXPECT_FALSE(_hub->state().isSettling);
}

TEST_F(Settlement, UnreachableBackEndQueuesItAndStillFillsTheDrawer)
{
    // The link goes after the fixture has opened the form, so only the settlement itself meets the
    // outage.
    goOffline();
    test::await(_hub->submitSettlement());

    ASSERT_TRUE(_hub->state().settleResult);
    EXPECT_TRUE(_hub->state().settleResult->isOffline);
    const QList<SqlRow> queued = outboxRows();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].value(QStringLiteral("action_type")).toString(), QStringLiteral("khata_settle"));
    EXPECT_DOUBLE_EQ(drawerCash(), 5000 + 1450);
    EXPECT_EQ(_hub->state().activeView, CustomerHubView::settleSuccess);
}

TEST_F(Settlement, RefusalShowsItsMessageAndLeavesNothingBehind)
{
    // Read before submitting, so the check at the end compares the balance with itself from before
    // the refusal.
    const std::optional<double> balance = cachedBalance();
    _backend.setReply(QStringLiteral("POST"), QStringLiteral("/customers/*/khata/settle"),
                      replyWith(422, {{"success", false}, {"message", "Amount exceeds the open balance."}}));
    test::await(_hub->submitSettlement());

    EXPECT_EQ(_hub->state().settleError, QStringLiteral("Amount exceeds the open balance."));
    EXPECT_EQ(_hub->state().activeView, CustomerHubView::settle);
    EXPECT_TRUE(outboxRows().isEmpty());
    EXPECT_DOUBLE_EQ(drawerCash(), 5000);
    EXPECT_EQ(cachedBalance(), balance);
}

TEST_F(Settlement, BadAmountsSendNothing)
{
    // "nan" and "inf" are texts that Qt reads as numbers, and infinity is even greater than zero.
    // Testing that the text parses and is positive is therefore not enough.
    for (const QString& text : {QStringLiteral("abc"), QString(), QStringLiteral("0"), QStringLiteral("-5"),
                                QStringLiteral("nan"), QStringLiteral("inf")}) {
        _hub->setAmountText(text);
        test::await(_hub->submitSettlement());
        EXPECT_EQ(_hub->state().settleError, QStringLiteral("Please enter a valid settlement amount."))
            << text.toStdString();
    }
    EXPECT_TRUE(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/customers/501/khata/settle")).isEmpty());
    EXPECT_TRUE(outboxRows().isEmpty());
}

TEST_F(Settlement, MoneyInFlightMovesOnce)
{
    const auto held = _backend.holdNext(QStringLiteral("POST"), QStringLiteral("/customers/501/khata/settle"));
    // The first settlement is started but not awaited, and its reply is held, so the second is
    // submitted while the first is still open.
    QCoro::Task<> first = _hub->submitSettlement();
    waitHeld(held);
    EXPECT_TRUE(_hub->state().isSettling);
    // Returns without sending anything because a settlement is in progress. If it did send, the
    // back end would count two requests and the drawer would take 1450 twice.
    test::await(_hub->submitSettlement());
    held->release();
    test::await(std::move(first));

    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/customers/501/khata/settle")).size(), 1);
    EXPECT_DOUBLE_EQ(drawerCash(), 5000 + 1450);
}

// The till closed under the hub: its shift ended and the check found none.
struct ClosedTillSettlementCase {
    const char* name;
    const char* tender;
    // Whether the settlement goes through although no shift is open.
    bool isRecorded;
};

class SettlementInAClosedTill : public Settlement, public ::testing::WithParamInterface<ClosedTillSettlementCase> {
protected:
    // The base has already opened the settlement form, so the shift ends with the form on screen.
    // The shift is closed in the local store first, and the check then lets the shift state find
    // that out.
    SettlementInAClosedTill()
    {
        test::await(read(localShiftRepositoryProvider)
                        .closeShiftLocally(QStringLiteral("2025-03-09T10:00:00.000"), Json::object(), 5000));
        test::await(read(shiftProvider).checkCurrentShift());
        QObject::connect(_hub.get(), &CustomerHubController::leaveForPinPadRequested, _hub.get(),
                         [this] { ++_leavesForPinPad; });
    }

    int _leavesForPinPad = 0;
};

// Cash taken with no shift open would be in no till; a card payment moves no till cash.
TEST_P(SettlementInAClosedTill, RecordsOnlyWhatNeedsNoTill)
{
    ASSERT_FALSE(read(shiftProvider).state().hasActiveShift);
    _hub->chooseTender(QString::fromLatin1(GetParam().tender));
    // Drops what the setup sent, so that the requests counted below come from the submission.
    _backend.clearRequests();
    test::await(_hub->submitSettlement());

    const bool isRecorded = GetParam().isRecorded;
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/customers/501/khata/settle")).size(),
              isRecorded ? 1 : 0);
    // Empty for both tenders: the card payment reaches the back end directly, and the refused cash
    // isn't queued for later either.
    EXPECT_TRUE(outboxRows().isEmpty());
    EXPECT_EQ(_hub->state().activeView, isRecorded ? CustomerHubView::settleSuccess : CustomerHubView::settle);
    EXPECT_EQ(_hub->state().settleError, std::nullopt);
    // Refused cash stays on the form without an error text; the hub asks once to leave for the PIN
    // pad instead.
    EXPECT_EQ(_leavesForPinPad, isRecorded ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Tenders, SettlementInAClosedTill,
                         ::testing::Values(ClosedTillSettlementCase{"Cash", "cash", false},
                                           ClosedTillSettlementCase{"Card", "card", true}),
                         test::paramCaseName<ClosedTillSettlementCase>);

} // namespace
