/*
 * Checks what a refund shows before it is confirmed and what it does afterwards. The first tests
 * build orders by hand, so every figure of the preview can be worked out on paper; the later ones
 * sell through the repository and follow the request, the receipt, the drawer and the outbox. Both
 * kinds get their controller from controllerFor, choose units line by line, then read the preview,
 * the caption or the payload, or confirm. A confirmed refund first asks the manager for a PIN, and
 * only then goes to the back end.
 */
#include "pos/presentation/screens/orders/refund_order_controller.h"

#include "core/models/order_refund_payload.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/screens/orders/orders_fixture.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/repositories/order_repository.h"
#include "pos/repositories/param_case_name.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The id is Json because orders carry it as a number, as a string or not at all. The units that
// can still be refunded are quantity less refundedQty.
OrderItemDetail line(Json id, double price, qint64 quantity, qint64 refundedQty = 0)
{
    OrderItemDetail item;
    item.id = std::move(id);
    item.orderMenuId = 5001;
    item.name = QStringLiteral("Seekh Kebab");
    item.price = price;
    item.quantity = quantity;
    item.refundedQty = refundedQty;
    return item;
}

// Subtotal 1000 and tax 160: a rate of 16.
OrderDetail taxedOrder()
{
    OrderDetail order;
    order.orderId = 1001;
    order.paymentStatus = QStringLiteral("paid");
    order.total = 1160;
    // 3 × 250 and 1 × 250 make the subtotal of 1000. One unit of the first line has already gone
    // back, so 2 are left of it, and the second id is a string on purpose.
    order.cart = {line(101, 250, 3, 1), line("102", 250, 1)};
    order.totals = {Json{{"code", "subtotal"}, {"value", 1000}}, Json{{"code", "tax"}, {"value", 160}}};
    return order;
}

class RefundOrderControllerTest : public test::OrdersFixture {
protected:
    // The controller keeps its own order, so a test may change or reuse the one it passed. A
    // script for the manager is set before this call, as NoPinSendsNothing does.
    std::unique_ptr<RefundOrderController> controllerFor(OrderDetail order)
    {
        return std::make_unique<RefundOrderController>(
            std::move(order), read(ordersProvider), read(orderRepositoryProvider), read(printerOrderDispatcherProvider),
            read(posSettingsProvider), authoriser());
    }
};

TEST_F(RefundOrderControllerTest, PreviewsAtFullPrecisionCappedByWhatIsLeft)
{
    auto refund = controllerFor(taxedOrder());
    // Nothing is chosen yet, so there is nothing to confirm. Further down the chosen units alone
    // are enough, without a reason.
    EXPECT_FALSE(refund->canConfirm());
    EXPECT_EQ(refund->caption(), QStringLiteral("Total Refund Amount"));
    EXPECT_EQ(refund->unitsLeft(0), 2);

    refund->increase(0);
    refund->increase(0);
    refund->increase(0); // only 2 units are left

    EXPECT_EQ(refund->state().chosenQuantities, (QList<qint64>{2, 0}));
    EXPECT_FALSE(refund->canIncrease(0));
    // Two units at 250 are 500, and the order's tax of 160 on 1000 adds 16 %, which is 80.
    EXPECT_EQ(refund->preview(), (RefundPreview{.itemCount = 2, .subtotal = 500, .tax = 80, .total = 580}));
    EXPECT_EQ(refund->caption(), QStringLiteral("Items: Rs. 500.00 + Tax: Rs. 80.00"));
    EXPECT_TRUE(refund->canConfirm());

    OrderDetail mostlyRefunded = taxedOrder();
    // The order came to 1160 and the 1000 of the first line has been refunded, so 160 is left. A
    // unit of 400 therefore shows its full subtotal but a total of only 160. Without totals rows
    // no tax is added.
    mostlyRefunded.cart = {line(101, 1000, 1, 1), line(102, 400, 1)};
    mostlyRefunded.totals.clear();
    auto capped = controllerFor(mostlyRefunded);
    capped->increase(1);
    EXPECT_EQ(capped->preview(), (RefundPreview{.itemCount = 1, .subtotal = 400, .total = 160}));
}

// An order's money as its totals rows give it.
OrderDetail pricedOrder(QList<OrderItemDetail> cart, double subtotal, double discount, double tax, double total)
{
    OrderDetail order;
    order.orderId = 1001;
    order.paymentStatus = QStringLiteral("paid");
    order.total = total;
    order.cart = std::move(cart);
    order.totals = {Json{{"code", "subtotal"}, {"value", subtotal}}, Json{{"code", "discount"}, {"value", -discount}},
                    Json{{"code", "tax"}, {"value", tax}}};
    return order;
}

// One order and what refunding some units of its first line should show. Other lines are there
// only to make up the order's figures. For the manual discount, one of two units at 650 bears half
// of the 260, so 130; the remaining 520 carries 5 % tax, 26, and 546 goes back.
struct PreviewCase {
    const char* name;
    OrderDetail order;
    qint64 unitsOfFirstLine;
    // The values stand in the order itemCount, subtotal, discount, tax, total.
    RefundPreview preview;
    // A part is named when the order has such a figure at all, even if the unit's share rounds to
    // 0.00, as in the last case.
    const char* caption;
};

// GoogleTest finds this through the type's namespace and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const PreviewCase& value, std::ostream* out)
{
    *out << value.name;
}

class RefundPreviews : public RefundOrderControllerTest, public ::testing::WithParamInterface<PreviewCase> { };

// The total shown is what the refund gives back; with a discount the caption
// takes its share off and adds up to that total.
TEST_P(RefundPreviews, ShowWhatTheUnitsWerePaid)
{
    auto refund = controllerFor(GetParam().order);
    // Units are added one at a time, since the controller has no call here to set a quantity
    // outright.
    for (qint64 unit = 0; unit < GetParam().unitsOfFirstLine; ++unit) {
        refund->increase(0);
    }

    EXPECT_EQ(refund->preview(), GetParam().preview);
    EXPECT_EQ(refund->caption(), QString::fromUtf8(GetParam().caption));
}

// Lemonade and karahi: 1550 less 10 % plus 16 % tax. Tikkas: 1300 less 20 %
// plus 5 % tax. Kebabs and raita: 199 less 10 % plus 16 % tax, one kebab
// already refunded (34.45 back), so the next gives back 68.91 - 34.45. Three
// kebabs of 33.33 less 10 % without tax: 89.99, the first back 30.00, the
// second 59.99 - 30.00. Three kebabs of 33.33 plus 16 % tax: 115.99, the
// first back 38.66, the second 77.33 - 38.66, whose tax takes the paisa.
INSTANTIATE_TEST_SUITE_P(
    Orders, RefundPreviews,
    ::testing::Values(
        PreviewCase{"a coupon and tax", pricedOrder({line(201, 350, 1), line(202, 1200, 1)}, 1550, 155, 223.2, 1618.2),
                    1, RefundPreview{1, 350, 35, 50.4, 365.4},
                    "Items: Rs. 350.00 \u2212 Discount: Rs. 35.00 + Tax: Rs. 50.40"},
        PreviewCase{"a manual discount and tax", pricedOrder({line(203, 650, 2)}, 1300, 260, 52, 1092), 1,
                    RefundPreview{1, 650, 130, 26, 546},
                    "Items: Rs. 650.00 \u2212 Discount: Rs. 130.00 + Tax: Rs. 26.00"},
        PreviewCase{"a discount without tax", pricedOrder({line(201, 350, 1), line(202, 1200, 1)}, 1550, 155, 0, 1395),
                    1, RefundPreview{1, 350, 35, 0, 315}, "Items: Rs. 350.00 \u2212 Discount: Rs. 35.00"},
        PreviewCase{"a later unit of a discounted order",
                    pricedOrder({line(301, 33, 3, 1), line(302, 100, 1)}, 199, 19.9, 28.66, 207.76), 1,
                    RefundPreview{1, 33, 3.3, 4.76, 34.46},
                    "Items: Rs. 33.00 \u2212 Discount: Rs. 3.30 + Tax: Rs. 4.76"},
        PreviewCase{"tax without a discount", pricedOrder({line(203, 650, 2)}, 1300, 0, 52, 1352), 1,
                    RefundPreview{1, 650, 0, 26, 676}, "Items: Rs. 650.00 + Tax: Rs. 26.00"},
        PreviewCase{"a later unit of a discounted order without tax",
                    pricedOrder({line(301, 33.33, 3, 1)}, 99.99, 10, 0, 89.99), 1,
                    RefundPreview{1, 33.33, 3.34, 0, 29.99}, "Items: Rs. 33.33 \u2212 Discount: Rs. 3.34"},
        PreviewCase{"a later unit of a taxed order", pricedOrder({line(301, 33.33, 3, 1)}, 99.99, 0, 16, 115.99), 1,
                    RefundPreview{1, 33.33, 0, 5.34, 38.67}, "Items: Rs. 33.33 + Tax: Rs. 5.34"},
        PreviewCase{"a discount and tax too small to show",
                    pricedOrder({line(209, 0.02, 1), line(201, 350, 1)}, 350.02, 35, 50.4, 365.42), 1,
                    RefundPreview{1, 0.02, 0, 0, 0.02}, "Items: Rs. 0.02 \u2212 Discount: Rs. 0.00 + Tax: Rs. 0.00"}),
    test::paramCaseName<PreviewCase>);

// Sold with SAVE10 where only the back end knows it, as on another terminal:
// the hub's pull stores it with its lines, and the dialog prices a plate at
// what was paid for it. 3600 less 360 plus 16 % of 3240 is 3758.40.
TEST_F(RefundOrderControllerTest, AMergedDiscountedOrderShowsWhatAUnitWasPaid)
{
    const CheckoutResult sold = sell(QStringLiteral("pos_1741500000000_1"), 3, QStringLiteral("cash"),
                                     Json{{"code", "SAVE10"}, {"type", "P"}, {"discount", 10}});
    ASSERT_GT(sold.orderId, 0);
    // Removes the order this terminal stored at the sale, so that the pull on the next line has to
    // bring it back from the back end.
    rows(QStringLiteral("DELETE FROM local_orders"));
    test::await(read(orderRepositoryProvider).getOrders());

    auto refund = controllerFor(detailOf(sold));
    refund->increase(0);

    EXPECT_TRUE(_backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/orders/%1").arg(sold.orderId)).isEmpty())
        << "the detail came from the back end, not the merged row";
    // One plate of 1200 less 120 is 1080, and 16 % of that is 172.80, so 1252.80 goes back. Three
    // such plates make the 3758.40 paid.
    EXPECT_EQ(refund->preview(), (RefundPreview{1, 1200, 120, 172.8, 1252.8}));
    EXPECT_EQ(refund->caption(), QStringLiteral("Items: Rs. 1,200.00 \u2212 Discount: Rs. 120.00 + Tax: Rs. 172.80"));
}

// Each sent line keeps its index in the cart, so the third line goes out as 2 although it is the
// second one chosen.
TEST_F(RefundOrderControllerTest, ThePayloadCarriesQuantitiesAndUnitPricesOfChosenLinesOnly)
{
    OrderDetail order = taxedOrder();
    // This line has no id, which the payload turns into a menu_id of 0, and its price has three
    // decimals to show that unit prices aren't rounded.
    order.cart.append(line(Json(), 99.995, 2));
    auto refund = controllerFor(order);
    refund->increase(0);
    refund->toggleRestock(0);
    refund->increase(1);
    refund->decrease(1); // back to 0: not refunded
    refund->increase(2);
    refund->selectReason(QStringLiteral("wrong_item"));
    // Notes of blanks count as none, so the reason's own label is sent as the note.
    refund->setNotes(QStringLiteral("   "));

    const OrderRefundPayload payload = refund->payload(QStringLiteral("REMOTE_314"));

    EXPECT_EQ(payload.orderId, 1001);
    EXPECT_EQ(
        payload.items,
        Json::parse(
            R"([{"line_index":0,"menu_id":101,"order_menu_id":5001,"quantity":1,"unit_price":250.0,"restock":true},
                              {"line_index":2,"menu_id":0,"order_menu_id":5001,"quantity":1,"unit_price":99.995,"restock":false}])"));
    EXPECT_EQ(payload.reasonNote, QStringLiteral("Wrong Item Prepared"));
    EXPECT_EQ(payload.reasonCode, QStringLiteral("wrong_item"));
    EXPECT_EQ(payload.pin, QStringLiteral("REMOTE_314"));
}

TEST_F(RefundOrderControllerTest, ARefundOfSomeUnitsIsSentWithThePinAndItsReceiptPrinted)
{
    const CheckoutResult sold = sell(QStringLiteral("pos_1741500000000_1"), 3);
    ASSERT_GT(sold.orderId, 0);
    loadedHub();
    keepClockRunning();
    auto refund = controllerFor(detailOf(sold));
    refund->increase(0);
    refund->increase(0);
    // Taken before the refund is confirmed, while the preview still stands for these two units.
    // The manager's question and the final notice both have to show this same amount.
    const QString total = CurrencyFormatter::format(refund->preview().total);

    const std::optional<OrderChangeOutcome> outcome = test::await(refund->confirmRefund());

    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->isDone);
    EXPECT_EQ(outcome->notice->text, QStringLiteral("Refund of %1 processed").arg(total));
    EXPECT_EQ(_manager.descriptions(), QStringList{QStringLiteral("Refund 2 items (%1)").arg(total)});
    EXPECT_EQ(_manager.actionTypes(), QStringList{QStringLiteral("refund")});
    const QList<test::RecordedRequest> sent =
        _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/%1/refund").arg(sold.orderId));
    ASSERT_EQ(sent.size(), 1);
    // Two of the three plates are sent, at the menu price of 1200 each and not at what was paid
    // after tax.
    EXPECT_EQ(sent.first().json()["items"][0]["quantity"], 2);
    EXPECT_EQ(sent.first().json()["items"][0]["unit_price"], 1200.0);
    EXPECT_EQ(sent.first().json()["pin"], managerPin.toStdString());
    EXPECT_FALSE(test::await(_cashierPrinter->nextJob()).isEmpty());
}

// The back end turns the PIN down after the manager gave one. The cashier's choices have to
// survive, while the order, the drawer and the outbox stay as they were.
TEST_F(RefundOrderControllerTest, ARefusedRefundKeepsEveryChoiceAndChangesNothing)
{
    const CheckoutResult sold = sell(QStringLiteral("pos_1741500000000_1"), 3);
    loadedHub();
    const double drawerBefore = drawer();
    _backend.setReply(
        QStringLiteral("POST"), QStringLiteral("/orders/*/refund"),
        {403, Json{{"success", false}, {"code", "INVALID_PIN"}, {"message", "Manager PIN is not valid."}}});
    auto refund = controllerFor(detailOf(sold));
    refund->increase(0);
    refund->selectReason(QStringLiteral("other"));

    const std::optional<OrderChangeOutcome> outcome = test::await(refund->confirmRefund());

    // A refusal still gives an outcome, with isDone false and a notice; an empty result means that
    // no PIN was given.
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->isDone);
    EXPECT_EQ(outcome->notice,
              (OrderChangeNotice{
                  QStringLiteral("Refund failed: ApiException [INVALID_PIN] (Status: 403): Manager PIN is not valid."),
                  Tone::danger}));
    EXPECT_FALSE(refund->state().isBusy);
    EXPECT_EQ(refund->state().chosenQuantities, QList<qint64>{1});
    EXPECT_EQ(refund->state().reasonCode, QStringLiteral("other"));
    EXPECT_EQ(detailOf(sold).refundedAmount(), 0);
    EXPECT_EQ(detailOf(sold).paymentStatus, QStringLiteral("paid"));
    EXPECT_DOUBLE_EQ(drawer(), drawerBefore);
    // A refused refund mustn't wait in the outbox, or it could be sent again later without the
    // cashier asking.
    EXPECT_EQ(outboxRows(QStringLiteral("order_refund")), 0);

    test::await(refund->confirmRefund());
    EXPECT_EQ(_manager.descriptions().size(), 2); // a new try asks a new PIN
}

TEST_F(RefundOrderControllerTest, NoPinSendsNothing)
{
    const CheckoutResult sold = sell(QStringLiteral("pos_1741500000000_1"), 3);
    // The single scripted answer is no PIN, as when the manager dismisses the question.
    _manager.script({std::nullopt});
    auto refund = controllerFor(detailOf(sold));
    refund->increase(0);

    EXPECT_EQ(test::await(refund->confirmRefund()), std::nullopt);

    // The busy state has to end here too, or the dialog could not be used for another try.
    EXPECT_FALSE(refund->state().isBusy);
    EXPECT_TRUE(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/*/refund")).isEmpty());
}

} // namespace
