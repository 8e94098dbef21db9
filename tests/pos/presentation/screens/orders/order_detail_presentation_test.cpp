/*
 * Checks what the order detail panel offers and shows for an order. Small builders make one basic
 * order and variants of it; the tables then compare the list of actions and the money rows, and a
 * last test looks at the complete presentation of a partly refunded order. The sums in the
 * expected texts follow from the builders' prices, so changing a builder changes many rows.
 */
#include "pos/presentation/screens/orders/order_detail_presentation.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

OrderItemDetail plate(qint64 quantity, qint64 refundedQty = 0)
{
    OrderItemDetail line;
    line.name = QStringLiteral("Chicken Karahi");
    line.price = 1000;
    line.quantity = quantity;
    line.refundedQty = refundedQty;
    return line;
}

// An order of 2 plates at 1000 with 16 % tax: subtotal 2000, tax 320, total 2320.
OrderDetail order(const char* paymentStatus, const char* orderType = "dinein", qint64 refundedQty = 0)
{
    OrderDetail detail;
    detail.orderId = 152;
    detail.paymentStatus = QString::fromLatin1(paymentStatus);
    detail.orderType = QString::fromLatin1(orderType);
    detail.total = 2320;
    detail.cart = {plate(2, refundedQty)};
    // The tax title is left empty, so the label must be worked out from the sums: 320 / 2000 = 16
    // %.
    detail.totals = {Json{{"code", "subtotal"}, {"title", "Sub-Total"}, {"value", 2000}},
                     Json{{"code", "tax"}, {"title", ""}, {"value", 320}}};
    return detail;
}

using enum OrderAction;

struct ActionCase {
    const char* name;
    OrderDetail order;
    bool isProvisionalBillingEnabled;
    QList<OrderAction> expected;
};

void PrintTo(const ActionCase& value, std::ostream* out)
{
    *out << value.name;
}

class DetailActions : public ::testing::TestWithParam<ActionCase> { };

TEST_P(DetailActions, FollowTheOrdersState)
{
    const ActionCase& value = GetParam();
    // The first option is the tax switch, kept off here; the second is provisional billing.
    EXPECT_EQ(OrderDetailPresentation::actionsOf(value.order, {false, value.isProvisionalBillingEnabled}),
              value.expected);
}

// The lists are compared in order. A voided order offers nothing. A guest check needs both a
// dine-in order and provisional billing, and is still offered after payment or a full refund.
// Recall belongs to unpaid orders, while refunding items and reprinting the receipt are missing
// there. An order with 1 of 2 plates refunded keeps the same actions as a paid one, so the rest
// can still be refunded.
INSTANTIATE_TEST_SUITE_P(
    States, DetailActions,
    ::testing::Values(
        ActionCase{"voided", order("voided"), true, {}},
        ActionCase{"fully refunded dine-in", order("refunded"), true, {guestCheck, reprintReceipt, reprintKitchen}},
        ActionCase{"fully refunded takeaway", order("refunded", "collection"), true, {reprintReceipt, reprintKitchen}},
        ActionCase{"partly refunded",
                   order("paid", "collection", 1),
                   true,
                   {voidOrder, refundItems, reprintReceipt, reprintKitchen}},
        ActionCase{"unpaid dine-in", order("unpaid"), true, {voidOrder, guestCheck, reprintKitchen, recall}},
        ActionCase{
            "unpaid dine-in without provisional billing", order("unpaid"), false, {voidOrder, reprintKitchen, recall}},
        ActionCase{"paid takeaway",
                   order("paid", "collection"),
                   true,
                   {voidOrder, refundItems, reprintReceipt, reprintKitchen}},
        ActionCase{"paid dine-in",
                   order("paid"),
                   true,
                   {voidOrder, refundItems, guestCheck, reprintReceipt, reprintKitchen}}));

struct RowsCase {
    const char* name;
    OrderDetail order;
    bool isTaxEnabled;
    QStringList expected; // "label = value"
};

void PrintTo(const RowsCase& value, std::ostream* out)
{
    *out << value.name;
}

class DetailMoneyRows : public ::testing::TestWithParam<RowsCase> { };

TEST_P(DetailMoneyRows, ShowOnlyTheRowsThatApply)
{
    const RowsCase& value = GetParam();
    QStringList shown;
    // Here the tax switch varies and provisional billing stays off. Label and value are joined so
    // that a missing, extra or misplaced row shows up in one comparison.
    for (const OrderMoneyRow& row : OrderDetailPresentation::moneyRowsOf(value.order, {value.isTaxEnabled, false})) {
        shown.append(row.label + QStringLiteral(" = ") + row.value);
    }
    EXPECT_EQ(shown, value.expected);
}

OrderDetail untaxed(double amountPaid, double balanceDue)
{
    OrderDetail detail = order("unpaid");
    // Leaves out the tax entry altogether, which is not the same as an entry with the value 0.
    detail.totals = {Json{{"code", "subtotal"}, {"value", 2000}}};
    detail.total = 2000;
    detail.amountPaid = amountPaid;
    detail.balanceDue = balanceDue;
    return detail;
}

// The subtotal is 1000, so a tax of 165 stands for a rate of 16.5 %.
OrderDetail taxedAt(double tax, const char* title)
{
    OrderDetail detail = order("paid");
    detail.totals = {Json{{"code", "subtotal"}, {"value", 1000}},
                     Json{{"code", "tax"}, {"title", title}, {"value", tax}}};
    detail.total = 1000 + tax;
    return detail;
}

// Subtotal and tax rows appear when tax is switched on or when the order carries tax, so an old
// taxed order still adds up with tax switched off. A given title such as GST replaces the label
// with the rate, and 16.5 % is written as 17%. For the part refund, 1 of 2 plates is 1000 plus 16
// % tax, so 1160 goes back and 2320 - 1160 = 1160 remains.
INSTANTIATE_TEST_SUITE_P(
    Orders, DetailMoneyRows,
    ::testing::Values(RowsCase{"tax off and nothing to add", untaxed(0, 0), false, {"Total = Rs. 2,000.00"}},
                      RowsCase{"tax on but none charged",
                               untaxed(500, 1500),
                               true,
                               {"Subtotal = Rs. 2,000.00", "Sales Tax = Rs. 0.00", "Total = Rs. 2,000.00",
                                "Paid Amount = Rs. 500.00", "Balance Due = Rs. 1,500.00"}},
                      RowsCase{"untitled tax names its rate",
                               taxedAt(160, ""),
                               false,
                               {"Subtotal = Rs. 1,000.00", "Sales Tax (16%) = Rs. 160.00", "Total = Rs. 1,160.00"}},
                      RowsCase{"a half rate rounds away from zero",
                               taxedAt(165, ""),
                               false,
                               {"Subtotal = Rs. 1,000.00", "Sales Tax (17%) = Rs. 165.00", "Total = Rs. 1,165.00"}},
                      RowsCase{"titled tax",
                               taxedAt(160, "GST"),
                               false,
                               {"Subtotal = Rs. 1,000.00", "GST = Rs. 160.00", "Total = Rs. 1,160.00"}},
                      RowsCase{"partly refunded",
                               order("paid", "dinein", 1),
                               false,
                               {"Subtotal = Rs. 2,000.00", "Sales Tax (16%) = Rs. 320.00",
                                "Total (Original) = Rs. 2,320.00", "Refunded Amount = -Rs. 1,160.00",
                                "Net Total = Rs. 1,160.00"}}));

TEST(OrderDetailPresentationTest, APartRefundShowsItsBannerAndTheRefundedUnits)
{
    OrderDetail partly = order("paid", "dinein", 1);
    // A free option shows its name alone, and one at 60 adds its price in brackets. The line still
    // reads 2 x 1000 = 2000, so the option's price is not added to it.
    partly.cart.first().selectedOptions = {OrderItemOptionDetail{1, 1, QStringLiteral("Extra Spicy"), 0},
                                           OrderItemOptionDetail{2, 1, QStringLiteral("Naan"), 60}};
    // An empty table number must give no table text at all, not an empty one.
    partly.customer = Json{{"table_number", ""}};

    const OrderDetailPresentation shown = OrderDetailPresentation::of(partly, {});

    // Asserted, not just expected, because reading through an empty optional below would be
    // undefined behaviour.
    ASSERT_TRUE(shown.banner.has_value());
    EXPECT_EQ(shown.banner->text, QStringLiteral("PARTIALLY REFUNDED (Rs. 1,160.00 RETURNED)"));
    EXPECT_EQ(shown.banner->tone, Tone::warning);
    EXPECT_EQ(shown.title, QStringLiteral("Order #152"));
    EXPECT_EQ(shown.tableText, std::nullopt);
    // Stops the test if there is no line, since first() needs a list that is not empty.
    ASSERT_EQ(shown.lines.size(), 1);
    EXPECT_EQ(shown.lines.first(),
              (OrderLinePresentation{QStringLiteral("2x"),
                                     QStringLiteral("Chicken Karahi"),
                                     QStringLiteral("Rs. 2,000.00"),
                                     {QStringLiteral("Extra Spicy"), QStringLiteral("Naan (+Rs. 60.00)")},
                                     std::nullopt,
                                     QStringLiteral("Refunded: 1x")}));
}

} // namespace
