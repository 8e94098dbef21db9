/*
 * Exercises the order detail panel's actions against the fixture's cart, printer and back end.
 * Recalling an order is run over several cart contents and answers, comparing the cart and the
 * parked ticket with a snapshot taken beforehand. The printing tests follow the busy flag, the
 * message returned and what reaches the printer or the back end. The controller is built once per
 * test, so its state carries over between calls.
 */
#include "pos/presentation/screens/orders/order_detail_panel_controller.h"

#include "pos/presentation/screens/orders/orders_fixture.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One line of 2 at 1200 makes the total of 2400. The line carries a batch, and once loaded into
// the cart it must count as already sent.
OrderDetail unpaidTable()
{
    OrderDetail order;
    order.orderId = 1001;
    order.total = 2400;
    OrderItemDetail karahi;
    karahi.id = 101;
    karahi.name = QStringLiteral("Chicken Karahi");
    karahi.price = 1200;
    karahi.quantity = 2;
    karahi.orderBatchId = 56;
    karahi.batchNumber = 1;
    order.cart = {karahi};
    return order;
}

class OrderDetailPanelControllerTest : public test::OrdersFixture {
protected:
    OrderDetailPanelController& panel()
    {
        // Built on first use and then kept: overlapping calls must meet the same controller, or
        // the busy flag of one would be unknown to the other.
        if (!_panel) {
            _panel = std::make_unique<OrderDetailPanelController>(read(cartProvider), read(ordersProvider),
                                                                  read(printerOrderDispatcherProvider));
        }
        return *_panel;
    }

    std::unique_ptr<OrderDetailPanelController> _panel;
};

// What the cart holds when the order is recalled.
enum class CartHolds { nothing, otherLines, thisTab, thisTabWithDraft };

struct RecallCase {
    const char* name;
    CartHolds cart;
    // No value stands for a question dismissed without an answer, which must act like cancel.
    std::optional<RecallChoice> choice;
    bool expectedAsked;
    bool expectedRecalled;
    bool expectedParked;
};

void PrintTo(const RecallCase& value, std::ostream* out)
{
    *out << value.name;
}

class Recall : public OrderDetailPanelControllerTest, public ::testing::WithParamInterface<RecallCase> { };

// A free function, so that its arguments are kept in the coroutine's own frame. A capturing lambda
// written as a coroutine would lose its captures if the lambda were destroyed first. The list is
// held by pointer and must outlive the task.
QCoro::Task<std::optional<RecallChoice>> answer(QStringList* asked, std::optional<RecallChoice> choice,
                                                QString question)
{
    asked->append(question);
    co_return choice;
}

// Over a cart holding other lines the cashier is asked first; the tab the
// cart already holds, all sent, is loaded afresh without a question, as
// parking it would keep a stale copy of the very order.
TEST_P(Recall, AsksFirstOverAFullCartAndDoesWhatWasChosen)
{
    const RecallCase& value = GetParam();
    CartNotifier& cart = read(cartProvider);
    // The tab is loaded before the draft line is added, so that the draft sits on top of it as
    // unsent.
    if (value.cart == CartHolds::thisTab || value.cart == CartHolds::thisTabWithDraft) {
        cart.loadFromOrderDetail(unpaidTable());
    }
    if (value.cart == CartHolds::otherLines || value.cart == CartHolds::thisTabWithDraft) {
        cart.addCustomItem(std::nullopt, QStringLiteral("Lassi"), 2, 250);
    }
    if (value.cart == CartHolds::otherLines) {
        cart.addCustomItem(std::nullopt, QStringLiteral("Raita"), 1, 120);
    }
    // Taken before the recall, which may replace the cart. It gives the count for the question,
    // which is of units and not lines: 2 + 1 = 3 for the other lines, 2 + 2 = 4 for the tab with a
    // draft.
    const CartState before = cart.state();
    QStringList asked;
    const std::optional<RecallChoice> choice = value.choice;
    OrderDetailPanelController::AskRecallChoice ask = [&asked, choice](QString question) {
        return answer(&asked, choice, std::move(question));
    };

    const bool recalled = test::await(panel().recall(unpaidTable(), ask));

    EXPECT_EQ(recalled, value.expectedRecalled);
    EXPECT_EQ(asked,
              value.expectedAsked
                  ? QStringList{OrderDetailPanelController::recallQuestion(before.totalItemsCount(), 1001)}
                  : QStringList{});
    if (value.expectedRecalled) {
        EXPECT_EQ(cart.state().activeOrderId, 1001);
        EXPECT_EQ(cart.state().totalItemsCount(), 2);
        EXPECT_FALSE(cart.state().hasUnsentItems());
    } else {
        // Cancelling or dismissing must leave the whole cart as it was, not just its lines.
        EXPECT_EQ(cart.state(), before);
    }
    EXPECT_EQ(cart.parkedTicket().has_value(), value.expectedParked);
    if (value.expectedParked) {
        EXPECT_EQ(cart.parkedTicket(), before);
    }
}

// The all-sent tab is given the answer park on purpose: as nothing is asked, that answer must have
// no effect and nothing may be parked. One unsent draft on the same tab brings the question back,
// and parking then keeps the draft.
INSTANTIATE_TEST_SUITE_P(
    Choices, Recall,
    ::testing::Values(
        RecallCase{"empty cart", CartHolds::nothing, std::nullopt, false, true, false},
        RecallCase{"dismissed", CartHolds::otherLines, std::nullopt, true, false, false},
        RecallCase{"cancel", CartHolds::otherLines, RecallChoice::cancel, true, false, false},
        RecallCase{"discard", CartHolds::otherLines, RecallChoice::discard, true, true, false},
        RecallCase{"park", CartHolds::otherLines, RecallChoice::park, true, true, true},
        RecallCase{"the tab itself, all sent", CartHolds::thisTab, RecallChoice::park, false, true, false},
        RecallCase{"the tab itself with a draft", CartHolds::thisTabWithDraft, RecallChoice::park, true, true, true}));

TEST(OrderDetailPanelQuestion, NamesTheItemCountAndTheOrder)
{
    EXPECT_EQ(OrderDetailPanelController::recallQuestion(3, 0),
              QStringLiteral("You currently have 3 items in the active register cart. What would you like to do "
                             "before recalling Order #0?"));
}

TEST_F(OrderDetailPanelControllerTest, AReprintRunsOnceAtATimeAndSaysSoOnlyWhenPrinted)
{
    keepClockRunning();
    const OrderDetail order = unpaidTable();
    // A QCoro task starts running when called, so the busy flag is already set before anything is
    // awaited.
    QCoro::Task<std::optional<QString>> first = panel().reprintReceipt(order, nullptr);
    EXPECT_TRUE(panel().state().isPrintingReceipt);
    EXPECT_FALSE(panel().state().isPrintingKitchen);

    // Made while the first reprint is still pending; it must return at once without a message.
    // Awaiting the first task earlier would leave no overlap to test.
    EXPECT_EQ(test::await(panel().reprintReceipt(order, nullptr)), std::nullopt);
    EXPECT_EQ(test::await(std::move(first)), QStringLiteral("Tax invoice reprinted for Order #1001"));

    EXPECT_FALSE(panel().state().isPrintingReceipt);
    EXPECT_FALSE(test::await(_cashierPrinter->nextJob()).isEmpty());
    EXPECT_EQ(_cashierPrinter->jobs().size(), 1);

    _cashierPrinter.reset(); // the printer is switched off
    // A failed print gives no message and must still clear the busy flag, or later reprints would
    // be turned away.
    EXPECT_EQ(test::await(panel().reprintReceipt(order, nullptr)), std::nullopt);
    EXPECT_FALSE(panel().state().isPrintingReceipt);
}

TEST_F(OrderDetailPanelControllerTest, AGuestCheckOfAnUnnumberedOrderAsksTheBackEndNothing)
{
    OrderDetail order = unpaidTable();
    order.orderId = 0;
    order.clientUuid = QStringLiteral("pos_1741500000000_1");
    order.customer = Json{{"table_number", ""}};
    keepClockRunning();
    // Drops the requests made during set-up, so the loop below sees just those from the guest
    // check.
    _backend.clearRequests();

    // The empty table number is put in as it stands, which leaves the space at the end.
    EXPECT_EQ(test::await(panel().printGuestCheck(order, nullptr)), QStringLiteral("Guest check printed for Table "));

    for (const test::RecordedRequest& request : _backend.requests()) {
        EXPECT_FALSE(request.path.contains(QStringLiteral("provisional"))) << request.path.toStdString();
    }
}

} // namespace
