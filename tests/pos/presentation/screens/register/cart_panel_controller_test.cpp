/*
 * Checks the register's cart panel at two levels. The first tests hand a CartState straight to
 * CartTicketViewModel::viewFor and read the labels, chips and sections that come back. The others
 * drive a CartPanelController built by the CartPanel fixture: they fill the fixture's cart, call
 * the panel's actions, then look at the stage in the panel's state, at the cart, at the orders
 * posted to the test back end and at the counters and lists the panel's callbacks fill. Firing,
 * reprinting and recalling return tasks, so the tests await them before they check.
 */
#include "pos/presentation/screens/register/cart_panel_controller.h"

#include "core/models/cart_state.h"
#include "core/models/order_detail.h"
#include "core/models/pos_settings_model.h"
#include "core/services/log_capture.h"
#include "pos/presentation/screens/checkout/kitchen_success_controller.h"
#include "pos/presentation/screens/orders/order_detail_panel_controller.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/register_fixture.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/providers/shift_notifier.h"
#include "pos/repositories/param_case_name.h"
#include "pos/services/printer/dispatch/print_dispatch_result.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <chrono>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using test::chai;
using test::kebab;

// The batch id alone decides whether a line is fired: without one it is a draft. A batch id may
// come without a batch number, which is the case where the view has to work out the round itself.
CartItem lineOf(const char* lineId, qint64 quantity, std::optional<qint64> batchId = std::nullopt,
                std::optional<qint64> batchNumber = std::nullopt)
{
    CartItem line;
    line.lineId = QString::fromUtf8(lineId);
    line.name = QString::fromUtf8(lineId);
    line.price = 100;
    line.quantity = quantity;
    line.isFired = batchId.has_value();
    line.orderBatchId = batchId;
    line.batchNumber = batchNumber;
    return line;
}

// Gives one entry per section, written as "header [badge]", or an empty string for a section
// without a header. An expected {""} therefore means one untitled section, while {} means no
// section at all.
QStringList headersOf(const CartTicketView& view)
{
    QStringList headers;
    for (const CartLineSection& section : view.sections) {
        headers << (section.header.isEmpty()
                        ? QString()
                        : section.header + QStringLiteral(" [") + section.badgeText + QLatin1Char(']'));
    }
    return headers;
}

// Returns the key of every choice on offer, not just the selected one, and puts "*" before a
// selected key. One comparison so covers which types are shown, their order and which is chosen.
QStringList selectedTypes(const CartTicketView& view)
{
    QStringList keys;
    for (const OrderTypeChoice& choice : view.orderTypes) {
        keys << (choice.isSelected ? QStringLiteral("*") + choice.key : choice.key);
    }
    return keys;
}

} // namespace

// What the ticket view shows for each kind of ticket.
TEST(CartTicketView, TheActionRowFollowsTheTicket)
{
    // An absent tableChip or fire means that the view offers no such control, which differs from
    // one with an empty text. The items badge adds up quantities, so lines of 2 and 1 read "3
    // ITEMS", while a section's badge counts lines: a draft line of quantity 3 reads "1 UNSENT".
    struct Case {
        const char* name;
        CartState cart;
        bool isParked;
        bool hasCollection;
        QStringList types;
        QString badge;
        std::optional<QString> tableChip;
        QString clearTooltip;
        std::optional<QString> fire;
        QString settle;
        QStringList headers;
    };
    CartState counter;
    counter.items = {lineOf("a", 2), lineOf("b", 1)};
    CartState dineIn = counter;
    dineIn.orderType = QStringLiteral("dinein");
    CartState recalledFired;
    recalledFired.orderType = QStringLiteral("counter");
    recalledFired.isRecalledOrder = true;
    recalledFired.items = {lineOf("a", 2, 56, 1), lineOf("b", 1, 57, 2)};
    // Differs from recalledFired only by one draft line of quantity 3, so the changes between the
    // two cases come from that line: 3 items become 6, "Fire Round (3)" appears, and clearing
    // speaks of the drafts instead of detaching the ticket.
    CartState recalledWithDraft = recalledFired;
    recalledWithDraft.items.append(lineOf("c", 3));
    CartState collection = counter;
    collection.orderType = QStringLiteral("collection");
    CartState pickup = counter;
    pickup.orderType = QStringLiteral("pickup");
    // The table number is set although the type is not dine-in, to show that it brings up no table
    // chip. With collection switched off the pickup choice is gone as well, so no key in that case
    // carries the "*".
    pickup.tableNumber = QStringLiteral("4");

    const Case cases[] = {
        {"empty",
         {},
         false,
         true,
         {"*counter", "dinein", "pickup", "delivery"},
         "0 ITEMS",
         std::nullopt,
         "Clear Ticket",
         std::nullopt,
         "Empty Ticket",
         {}},
        {"counter drafts",
         counter,
         false,
         true,
         {"*counter", "dinein", "pickup", "delivery"},
         "3 ITEMS",
         std::nullopt,
         "Clear Ticket",
         std::nullopt,
         "Settle",
         {""}},
        {"dine-in drafts",
         dineIn,
         true,
         true,
         {"counter", "*dinein", "pickup", "delivery"},
         "3 ITEMS",
         QStringLiteral("+ Table"),
         "Clear Ticket",
         QStringLiteral("Fire (3)"),
         "Settle",
         {""}},
        {"recalled, all fired",
         recalledFired,
         false,
         true,
         {"*counter", "dinein", "pickup", "delivery"},
         "3 ITEMS",
         std::nullopt,
         "Detach Active Ticket",
         std::nullopt,
         "Settle",
         {"ROUND 1 · SENT TO KITCHEN [1 FIRED]", "ROUND 2 · SENT TO KITCHEN [1 FIRED]"}},
        {"recalled with a draft",
         recalledWithDraft,
         false,
         true,
         {"*counter", "dinein", "pickup", "delivery"},
         "6 ITEMS",
         std::nullopt,
         "Clear Unsent Drafts",
         QStringLiteral("Fire Round (3)"),
         "Settle",
         {"ROUND 1 · SENT TO KITCHEN [1 FIRED]", "ROUND 2 · SENT TO KITCHEN [1 FIRED]",
          "NEW ITEMS · DRAFT [1 UNSENT]"}},
        {"a type no choice shows",
         collection,
         false,
         true,
         {"counter", "dinein", "pickup", "delivery"},
         "3 ITEMS",
         std::nullopt,
         "Clear Ticket",
         std::nullopt,
         "Settle",
         {""}},
        {"takeaway while collection is off",
         pickup,
         false,
         false,
         {"counter", "dinein", "delivery"},
         "3 ITEMS",
         std::nullopt,
         "Clear Ticket",
         std::nullopt,
         "Settle",
         {""}},
    };
    // All cases run in one test, so the trace is what names the failing one. The checks are
    // EXPECTs, which lets the remaining fields and cases still be compared after a mismatch.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PosSettingsModel settings;
        settings.hasCollection = testCase.hasCollection;
        const CartTicketView view = CartTicketViewModel::viewFor(testCase.cart, settings, testCase.isParked);
        EXPECT_EQ(selectedTypes(view), testCase.types);
        EXPECT_EQ(view.itemsBadgeText, testCase.badge);
        EXPECT_EQ(view.tableChipText, testCase.tableChip);
        EXPECT_EQ(view.clearTooltip, testCase.clearTooltip);
        EXPECT_EQ(view.fireLabel, testCase.fire);
        EXPECT_EQ(view.settleLabel, testCase.settle);
        EXPECT_EQ(headersOf(view), testCase.headers);
        EXPECT_EQ(view.parkTooltip,
                  testCase.isParked ? QStringLiteral("Recall Parked Ticket") : QStringLiteral("Hold / Park Ticket"));
    }
}

// A fired line without round number is shown under the round the ticket
// lists it in, not under its server batch id.
TEST(CartTicketView, FiredLinesCarryTheRoundTheTicketListsThemUnder)
{
    CartState ticket;
    // Batch ids 56 and 57 come without batch numbers. The second is expected as round 2, both in
    // the section's header and on the line itself.
    ticket.items = {lineOf("a", 1, 56), lineOf("b", 1, 57)};
    const CartTicketView view = CartTicketViewModel::viewFor(ticket, {}, false);
    ASSERT_EQ(view.sections.size(), 2);
    EXPECT_EQ(view.sections[1].header, QStringLiteral("ROUND 2 · SENT TO KITCHEN"));
    EXPECT_EQ(view.sections[1].lines[0].round, 2);
}

TEST(CartTicketView, TheCustomerChipReadsNameThenFirstName)
{
    // The first case has both names and shows that "name" wins. A customer with neither, here only
    // a phone number, still counts as a customer and reads "Customer"; only a ticket without one
    // offers "+ Customer".
    const struct {
        Json customer;
        const char* chip;
    } cases[] = {{Json{{"name", "Ayesha Khan"}, {"first_name", "Ayesha"}}, "Ayesha Khan"},
                 {Json{{"first_name", "Ayesha"}}, "Ayesha"},
                 {Json{{"phone", "0300"}}, "Customer"}};
    for (const auto& testCase : cases) {
        CartState ticket;
        ticket.customer = testCase.customer;
        EXPECT_EQ(CartTicketViewModel::viewFor(ticket, {}, false).customerChipText, QString::fromUtf8(testCase.chip));
    }
    EXPECT_EQ(CartTicketViewModel::viewFor({}, {}, false).customerChipText, QStringLiteral("+ Customer"));
}

// Wires a panel to a cart and settings owned by the fixture and to the fixture's shift and order
// repository. Everything the panel reports outwards lands in a member here: prints in _printed,
// refreshed orders in _refreshedOrders, completed tickets in _completions. Tests can so check
// calls that leave no trace in the panel's own state.
class CartPanel : public test::RegisterFixture {
protected:
    // Settings of the test's own, not followed from a sign-in's bootstrap.
    CartPanel()
    {
        // The container and the panel share this one settings object, so a change made through
        // printDockets() reaches both.
        container().overrideWithValue<PosSettingsNotifier>(posSettingsProvider, _settings);
        _panelController = std::make_unique<CartPanelController>(
            CartPanelController::Sources{
                cart(), _settings, read(shiftProvider), read(orderRepositoryProvider),
                [] { return std::optional<qint64>(staffId); },
                [this](KitchenFirePrintJob job, PrintContext context) { return print(std::move(job), context); },
                [this](qint64 orderId) { _refreshedOrders.append(orderId); }, [this] { ++_leavesForPinPad; }},
            [this] { ++_completions; });
    }

    // Has to be called before the round is fired, since the docket is sent as part of firing.
    void printDockets(bool isOn)
    {
        _settings.updateFromBootstrap(Json{{"settings", {{"auto_print_kitchen_docket", isOn}}}});
    }

    // Stands in for the printer dispatcher. The job is recorded before anything can fail, so a
    // print that throws is counted too. As this is a coroutine, the exception is kept in the task
    // and comes out where the task is awaited, not at the call.
    QCoro::Task<PrintDispatchResult> print(KitchenFirePrintJob job, PrintContext context)
    {
        _printed.append({job.result.batchId, job.roundNumber.value_or(0), job.tableNumber, !context.isNull()});
        if (_printFailure != nullptr) {
            throw std::runtime_error(_printFailure);
        }
        co_return PrintDispatchResult::notConfigured(QStringLiteral("Kitchen"), QStringLiteral("none"),
                                                     PrinterRoleSlot::kitchen);
    }

    // Keeps just the parts of a print that the tests look at. A job without a round number is
    // stored as round 0, and hasContext tells a reprint asked for by the cashier from an automatic
    // docket.
    struct Printed {
        qint64 batchId;
        qint64 round;
        std::optional<QString> table;
        bool hasContext;
        bool operator==(const Printed&) const = default;
    };

    CartNotifier& cart() { return _cart; }
    CartPanelController& panel() { return *_panelController; }

    // Makes a dine-in ticket of two lines but three units, two kebabs and one chai. Checks that
    // count lines expect 2, those that count units expect 3.
    void ringUpTable()
    {
        cart().setOrderType(QStringLiteral("dinein"));
        cart().setTableNumber(QStringLiteral("5"));
        cart().addItem(kebab, {}, {}, 2);
        cart().addItem(chai);
    }

    static constexpr qint64 staffId = 7;
    // Goes up by one with each call, so the cart never gets the same value twice. It is declared
    // before _cart and is therefore set by the time the cart is constructed.
    qint64 _microseconds = 1741496700000000;
    // A ticket of the test's own: the application's follows the sign-in.
    CartNotifier _cart{_clock, [this] { return ++_microseconds; }};
    PosSettingsNotifier _settings;
    QList<Printed> _printed;
    const char* _printFailure = nullptr; // what a print throws; none answers "none" configured
    int _completions = 0;
    int _leavesForPinPad = 0;
    QList<qint64> _refreshedOrders;
    QObject _printContext;
    // Declared last so that it is destroyed first: its callbacks capture the fixture and write to
    // the members above.
    std::unique_ptr<CartPanelController> _panelController;
};

TEST_F(CartPanel, ASaleGoesThroughCheckoutToSuccessAndBackToAnEmptyTicket)
{
    panel().settle();
    EXPECT_EQ(panel().state().stage, CartPanelStage::ticket) << "an empty ticket cannot be settled";

    cart().addItem(chai);
    panel().settle();
    EXPECT_EQ(panel().state().stage, CartPanelStage::checkout);
    panel().checkoutBack();
    EXPECT_EQ(panel().state().stage, CartPanelStage::ticket);

    panel().settle();
    // The result is handed over directly, without a payment being made. The panel has to keep it
    // unchanged for the success stage and drop it when the next order begins.
    CheckoutResult sale;
    sale.orderId = 1044;
    sale.total = 120;
    panel().checkoutComplete(sale);
    EXPECT_EQ(panel().state().stage, CartPanelStage::success);
    EXPECT_EQ(panel().state().checkoutResult, sale);
    EXPECT_TRUE(cart().state().isEmpty()) << "emptied at once";
    EXPECT_EQ(_completions, 0);

    // Completion is reported by this step and not by checkoutComplete(), which is why the count
    // was still 0 while the success stage was up and the ticket already empty.
    panel().newOrderAfterSale();
    EXPECT_EQ(panel().state().stage, CartPanelStage::ticket);
    EXPECT_EQ(panel().state().checkoutResult, std::nullopt);
    EXPECT_EQ(_completions, 1);
}

TEST_F(CartPanel, AFiredRoundShowsTheKitchenStageWithTheRoundOnTheTicket)
{
    printDockets(true);
    ringUpTable();

    // An empty optional means the round went out; otherwise fire() returns the text of the
    // failure.
    EXPECT_EQ(test::await(panel().fire()), std::nullopt);

    ASSERT_EQ(panel().state().stage, CartPanelStage::kitchenSuccess);
    const KitchenRoundOutcome round = panel().kitchenRound();
    // An assertion rather than an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(cart().state().activeOrderId.has_value());
    EXPECT_EQ(round.orderId, *cart().state().activeOrderId);
    EXPECT_EQ(round.orderNumber, QStringLiteral("#%1").arg(round.orderId));
    EXPECT_EQ(round.roundNumber, 1);
    // Counts the ticket's lines, not its three units.
    EXPECT_EQ(round.itemCount, 2);
    EXPECT_EQ(round.tableNumber, QStringLiteral("5"));
    EXPECT_EQ(_refreshedOrders, QList<qint64>{round.orderId});
    const auto creations = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders"));
    ASSERT_EQ(creations.size(), 1);
    EXPECT_EQ(creations.first().json().at("staff_id"), staffId);
    ASSERT_EQ(_printed.size(), 1) << "the docket goes out unawaited, without a context";
    EXPECT_EQ(_printed[0].round, 1);
    EXPECT_EQ(_printed[0].table, QStringLiteral("5"));
    EXPECT_FALSE(_printed[0].hasContext);

    // The reprint goes through the same print callback as the automatic docket, but passes the
    // caller's context on, so the second record differs from the first in hasContext.
    test::await(panel().reprint(&_printContext));
    ASSERT_EQ(_printed.size(), 2);
    EXPECT_TRUE(_printed[1].hasContext) << "a reprint can show the printer failure dialog";

    // An item added while the kitchen stage is up does not keep the ticket: it still holds the
    // order that was fired, so it is emptied together with the new line.
    cart().addItem(test::lemonade);
    panel().newOrderAfterRound();
    EXPECT_EQ(panel().state().stage, CartPanelStage::ticket);
    EXPECT_TRUE(cart().state().isEmpty());
    EXPECT_EQ(_completions, 1);
}

// The round carries the till's server id, which the back end knows it by.
TEST_F(CartPanel, ARoundCarriesTheShiftsServerId)
{
    // The shift has to be open before the round is fired for its id to be in the posted order.
    ASSERT_TRUE(test::await(read(shiftProvider).openShift(5000)));
    const ShiftSummary shift = *read(shiftProvider).state().activeShift;
    ASSERT_TRUE(shift.serverShiftId.has_value() || shift.id > 0);
    ringUpTable();

    EXPECT_EQ(test::await(panel().fire()), std::nullopt);

    const auto creations = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders"));
    ASSERT_EQ(creations.size(), 1);
    // The server's id is expected when the shift has one, and the shift's own id otherwise. The
    // assertion above makes sure that one of the two is usable.
    EXPECT_EQ(creations.first().json().at("shift_id"), shift.serverShiftId.value_or(shift.id));
}

namespace {

// A round's automatic docket fails out of sight, as a settled sale's does,
// and leaves the same line in the log.
struct DocketFailureCase {
    const char* name;
    const char* thrown; // none: the print answers that no kitchen printer is configured
    const char* logLine;
};

// Inherits the whole panel fixture and adds only the parameter, so each case starts with its own
// cart, panel and empty print list.
class DocketFailures : public CartPanel, public ::testing::WithParamInterface<DocketFailureCase> { };

} // namespace

TEST_P(DocketFailures, LeaveTheLogLineOfAFailedAutomaticPrint)
{
    _printFailure = GetParam().thrown;
    printDockets(true);
    ringUpTable();
    // Created after the ticket is set up and before the round is fired, so that it is listening
    // when the docket fails.
    const test::LogCapture log;

    EXPECT_EQ(test::await(panel().fire()), std::nullopt);
    // The kitchen has the order even when its docket does not print, so fire() reports no failure
    // and the stage moves on as usual. The log is the only place where the failed print shows,
    // with exactly one line.
    EXPECT_EQ(panel().state().stage, CartPanelStage::kitchenSuccess);
    EXPECT_EQ(log.linesContaining(QStringLiteral("not printed")), QStringList{QString::fromUtf8(GetParam().logLine)});
}

// The two cases take different ways to the same wording. The end of the line is the error text of
// the result in the first, "none", and the message of the exception in the second.
INSTANTIATE_TEST_SUITE_P(
    Dockets, DocketFailures,
    ::testing::Values(
        DocketFailureCase{"Refused", nullptr,
                          "⚠️ [CartPanelController]: automatic PrintOrderType.kitchenDocket not printed: none"},
        DocketFailureCase{"Thrown", "printer queue gone",
                          "⚠️ [CartPanelController]: automatic PrintOrderType.kitchenDocket not printed: printer "
                          "queue gone"}),
    test::paramCaseName<DocketFailureCase>);

namespace {

// What reaches the ticket while the kitchen stage counts down.
enum class Meanwhile { nothing, theTabRecalled, anotherOrderRecalled };

// Pairs what happens to the ticket during the countdown with the way the stage is left, since both
// ways out must follow the same rule.
struct RoundClearCase {
    const char* name;
    Meanwhile meanwhile;
    bool isTapped; // else the stage clears itself after its delay
};

class RoundClears : public CartPanel, public ::testing::WithParamInterface<RoundClearCase> {
protected:
    // Recalls `order` from the orders hub, as the cashier answers "Park &
    // Recall" should the hub ask; the questions asked are kept.
    void recall(const OrderDetail& order)
    {
        OrderDetailPanelController hub(cart(), read(ordersProvider), read(printerOrderDispatcherProvider));
        // The lambda is not a coroutine itself: it notes the question and returns the task of a
        // static function. No coroutine frame so depends on the lambda's captures, which would be
        // gone if the lambda were destroyed before the task ended.
        QStringList* asked = &_asked;
        OrderDetailPanelController::AskRecallChoice ask = [asked](QString question) {
            asked->append(std::move(question));
            return parkAndRecall();
        };
        // A failed assertion leaves only this helper, not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE. It also needs the function to return void.
        ASSERT_TRUE(test::await(hub.recall(order, std::move(ask))));
    }

    static QCoro::Task<std::optional<RecallChoice>> parkAndRecall() { co_return RecallChoice::park; }

    QStringList _asked;
};

// The tab as the orders hub shows it after its first round.
OrderDetail hubDetailOf(const CartState& tab)
{
    // Each line keeps its line id, batch id and batch number, so the detail describes the tab's
    // own fired lines and not similar new ones. A line without batch data is put in batch 1, round
    // 1.
    Json lines = Json::array();
    for (const CartItem& line : tab.items) {
        lines.push_back(Json{{"id", line.menuId},
                             {"line_id", line.lineId.toStdString()},
                             {"name", line.name.toStdString()},
                             {"price", line.unitPrice()},
                             {"quantity", line.quantity},
                             {"order_batch_id", line.orderBatchId.value_or(1)},
                             {"batch_number", line.batchNumber.value_or(1)}});
    }
    // Both the order id and the client uuid are copied from the tab, as the test identifies the
    // recalled ticket by the two together.
    Json order{
        {"order_id", tab.activeOrderId.value_or(0)},
        {"client_uuid", tab.offlineClientUuid.value_or(QString()).toStdString()},
        {"order_type", tab.orderType.toStdString()},
        {"customer", {{"first_name", "Walk-In"}, {"table_number", tab.tableNumber.value_or(QString()).toStdString()}}}};
    order["cart"] = std::move(lines);
    return OrderDetail::fromJson(order);
}

} // namespace

// The kitchen stage's way back to a new ticket, tapped or after its 12 s,
// empties only the ticket the round was fired from: a recall made in those
// seconds, of the very tab too, stays on the ticket and in view.
TEST_P(RoundClears, OnlyTheTicketTheRoundWasFiredFrom)
{
    const RoundClearCase& value = GetParam();
    ringUpTable();
    ASSERT_EQ(test::await(panel().fire()), std::nullopt);
    ASSERT_EQ(panel().state().stage, CartPanelStage::kitchenSuccess);
    // A copy and not a reference, because a recall replaces the cart's state and the checks at the
    // end compare against the tab as it was fired.
    const CartState tab = cart().state();
    // Uses the real stage controller with the fixture's clock, so the twelve seconds pass without
    // waiting. Its way back is wired to newOrderAfterRound(), the method under test, for the tap
    // and the countdown alike.
    KitchenSuccessController stage(
        panel().kitchenRound(), 12, _clock, [this] { return panel().reprint(&_printContext); },
        [this] { panel().newOrderAfterRound(); });
    stage.firstFrame();
    // The recall happens at 5 s, with the stage still up. The 7 s added further down complete the
    // 12, so the automatic cases end exactly when the delay does.
    _clock.advance(std::chrono::seconds(5));

    // An order with another id and a single line that is already fired, so it cannot be mistaken
    // for the tab with its two lines and three units.
    const OrderDetail other = OrderDetail::fromJson(Json::parse(R"({"order_id": 1002, "order_type": "dinein",
        "cart": [{"id": 201, "name": "Seekh Kebab", "price": 950.0, "order_batch_id": 56, "batch_number": 1}]})"));
    if (value.meanwhile == Meanwhile::theTabRecalled) {
        ASSERT_NO_FATAL_FAILURE(recall(hubDetailOf(tab)));
    } else if (value.meanwhile == Meanwhile::anotherOrderRecalled) {
        ASSERT_NO_FATAL_FAILURE(recall(other));
    }
    if (value.isTapped) {
        stage.startNewOrder();
    } else {
        _clock.advance(std::chrono::seconds(7));
    }

    // The panel returns to the ticket in all six cases. What depends on the recall is whether the
    // ticket is emptied and completion is reported: both happen when nothing was recalled, neither
    // when something was.
    EXPECT_EQ(panel().state().stage, CartPanelStage::ticket);
    const CartState& ticket = cart().state();
    switch (value.meanwhile) {
    case Meanwhile::nothing:
        EXPECT_TRUE(ticket.isEmpty());
        EXPECT_EQ(_completions, 1) << "the ticket drawer closes";
        break;
    // The recalled tab has the same order id as the fired one, so comparing order ids alone could
    // not tell this case from an untouched ticket. It must keep its units, have nothing unsent and
    // show one section, its single fired round.
    case Meanwhile::theTabRecalled:
        EXPECT_TRUE(_asked.isEmpty()) << "no question over the tab itself";
        EXPECT_FALSE(cart().parkedTicket().has_value()) << "no copy of the tab parked";
        EXPECT_TRUE(ticket.holdsOrder({tab.activeOrderId, tab.offlineClientUuid.value_or(QString())}));
        EXPECT_EQ(ticket.totalItemsCount(), tab.totalItemsCount());
        EXPECT_FALSE(ticket.hasUnsentItems());
        EXPECT_EQ(panel().state().ticket.sections.size(), 1) << "the recalled tab is in view";
        EXPECT_EQ(_completions, 0);
        break;
    // The ticket now belongs to order 1002 with its one unit; emptying it here would lose an order
    // that this round has nothing to do with.
    case Meanwhile::anotherOrderRecalled:
        EXPECT_EQ(ticket.activeOrderId, 1002);
        EXPECT_EQ(ticket.totalItemsCount(), 1);
        EXPECT_EQ(_completions, 0);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    KitchenStage, RoundClears,
    ::testing::Values(RoundClearCase{"NothingTapped", Meanwhile::nothing, true},
                      RoundClearCase{"NothingAutomatic", Meanwhile::nothing, false},
                      RoundClearCase{"TheTabRecalledTapped", Meanwhile::theTabRecalled, true},
                      RoundClearCase{"TheTabRecalledAutomatic", Meanwhile::theTabRecalled, false},
                      RoundClearCase{"AnotherOrderRecalledTapped", Meanwhile::anotherOrderRecalled, true},
                      RoundClearCase{"AnotherOrderRecalledAutomatic", Meanwhile::anotherOrderRecalled, false}),
    test::paramCaseName<RoundClearCase>);

TEST_F(CartPanel, FailedRoundsReadAsTheirFailureAndLeaveTheTicket)
{
    // Replaces the reply for new orders, so the request is answered but refused. Status, code and
    // message of this reply all come back in the text that fire() returns.
    _backend.setReply(QStringLiteral("POST"), QStringLiteral("/orders"),
                      {.status = 422, .body = {{"success", false}, {"code", "INVALID"}, {"message", "Table closed"}}});
    ringUpTable();

    EXPECT_EQ(test::await(panel().fire()),
              QStringLiteral("Kitchen firing failed: ApiException [INVALID] (Status: 422): Table closed"));
    EXPECT_EQ(panel().state().stage, CartPanelStage::ticket);
    // Two kebabs and one chai are still unsent, so the cashier can fire the same round again.
    EXPECT_EQ(cart().state().unsentCount(), 3);

    // The second failure needs no refusal from the back end: the ticket is empty, so there is
    // nothing to fire. The order type is set again after clearing, so that the ticket is still a
    // dine-in one.
    cart().clearCart();
    cart().setOrderType(QStringLiteral("dinein"));
    EXPECT_EQ(test::await(panel().fire()),
              QStringLiteral("Kitchen firing failed: Exception: No unsent items to fire to kitchen."));
    // Covers both attempts: a round that failed must not ask for an order to be refreshed.
    EXPECT_TRUE(_refreshedOrders.isEmpty());
}

TEST_F(CartPanel, ParkClearAndDetachSayWhatTheyDid)
{
    // The one park action works in both directions. With nothing parked it puts the current ticket
    // aside, or does nothing if that is empty; with a ticket parked it brings that one back.
    EXPECT_EQ(panel().park(), std::nullopt) << "nothing to park";
    cart().addItem(chai);
    EXPECT_EQ(panel().park(), CartPanelText::parked);
    EXPECT_TRUE(cart().state().isEmpty());
    EXPECT_EQ(panel().state().ticket.parkTooltip, QStringLiteral("Recall Parked Ticket"));
    cart().addItem(kebab);
    EXPECT_EQ(panel().park(), CartPanelText::recalled);
    EXPECT_EQ(cart().state().items.first().menuId, chai.id) << "the parked ticket replaced the one on screen";

    // These items join the chai that was just recalled. Firing the round and leaving its stage
    // empties the ticket, so the order loaded next starts without leftovers.
    ringUpTable();
    test::await(panel().fire());
    panel().newOrderAfterRound();
    cart().loadFromOrderDetail(OrderDetail::fromJson(Json::parse(R"({"order_id": 1002, "cart": [
        {"id": 201, "order_menu_id": 5003, "name": "Seekh Kebab", "price": 950.0, "order_batch_id": 56}]})")));
    // The loaded order has one fired line, and this adds one draft. The first clear() takes away
    // the draft alone and leaves one line; the second finds only the fired line and asks for
    // confirmation instead of removing it.
    cart().addItem(chai);
    const ClearOutcome drafts = panel().clear();
    EXPECT_EQ(drafts.notice, CartPanelText::draftsCleared);
    EXPECT_EQ(cart().state().items.size(), 1);

    const ClearOutcome fired = panel().clear();
    EXPECT_TRUE(fired.needsDetachConfirmation);
    EXPECT_EQ(cart().state().items.size(), 1) << "nothing goes before the dialog is confirmed";
    // The step taken once the dialog is confirmed; clear() itself never got this far.
    EXPECT_EQ(panel().detach(), CartPanelText::detached);
    EXPECT_TRUE(cart().state().isEmpty());
}

TEST_F(CartPanel, TheTableDialogTrimsAndBlanksRemoveTheTable)
{
    panel().saveTable(QStringLiteral("  12 "));
    EXPECT_EQ(cart().state().tableNumber, QStringLiteral("12"));
    // The table is set to "12" first so that there is something to remove. Blanks trim to nothing
    // and must leave no table at all, not a table with an empty name.
    panel().saveTable(QStringLiteral("   "));
    EXPECT_EQ(cart().state().tableNumber, std::nullopt);
}
