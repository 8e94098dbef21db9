/*
 * Pins down what OrderDetail yields from order JSON: stored fields with their defaults, and the
 * money, status and customer values its getters work out. The JSON text goes through detail() or
 * straight into fromJson, and the getters then draw on the totals rows, the cart lines and the
 * customer, coupon and manual discount blocks. The money values build on one another: the tax rate
 * on subtotal and tax, the refund on line prices, discount and tax, the net total on the total
 * less the refund. A change to an early value therefore shows up in several expectations.
 */
#include "core/models/order_detail.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The back end's reply to the order detail call, "data" included.
constexpr const char* kDetailReply =
    R"({"success":true,"data":{"order_id":1001,"order_type":"counter","payment_status":"paid",)"
    R"("payment_method":"cash","total":2030.0,"amount_paid":2100.0,"balance_due":0.0,)"
    R"("created_at":"2025-03-09T10:05:00+05:00","cashier_name":"Bilal Ahmed","status_name":"Completed",)"
    R"("cart":[{"id":101,"order_menu_id":5001,"name":"Chicken Karahi","base_name":"Chicken Karahi","price":1450.0,)"
    R"("quantity":1,"refunded_qty":0,"is_custom":false,"selected_options":[{"option_value_id":1001,"qty":1,)"
    R"("name":"Half","price":0.0},{"option_value_id":1004,"qty":1,"name":"Medium","price":0.0}]},)"
    R"({"id":301,"order_menu_id":5002,"name":"Garlic Naan","base_name":"Garlic Naan","price":150.0,"quantity":2,)"
    R"("refunded_qty":1,"is_custom":false,"selected_options":[]}],"totals":[{"title":"Subtotal","code":"subtotal",)"
    R"("value":1750.0},{"title":"Sales Tax 16%","code":"tax","value":280.0},{"title":"Total","code":"total",)"
    R"("value":2030.0}],"client_uuid":"pos_1741496700000_2"}})";

// Malformed text throws from Json::parse before fromJson runs, so a typo in a test literal shows
// up as a parse error and not as a wrong order.
OrderDetail detail(const std::string& text)
{
    return OrderDetail::fromJson(Json::parse(text));
}

} // namespace

// The whole reply goes in with the order still wrapped in "data", while the other tests pass a
// bare order. fromJson has to accept both shapes.
TEST(OrderDetail, ReadsTheDetailReplyInsideData)
{
    const OrderDetail order = detail(kDetailReply);
    EXPECT_EQ(order.orderId, 1001);
    EXPECT_EQ(order.uniqueKey(), QStringLiteral("pos_1741496700000_2"));
    EXPECT_EQ(order.displayOrderNumber(), QStringLiteral("#1001"));
    EXPECT_EQ(order.cashierName, QStringLiteral("Bilal Ahmed"));
    // ASSERT ends the test when the count is off, because the next line indexes cart[0].
    ASSERT_EQ(order.cart.size(), 2);
    EXPECT_EQ(order.cart[0].selectedOptions.size(), 2);
    EXPECT_EQ(order.totals.size(), 3);
    EXPECT_EQ(order.subtotal(), 1750.0);
    EXPECT_EQ(order.taxAmount(), 280.0);
    EXPECT_EQ(order.taxTitle(), QStringLiteral("Sales Tax 16%"));
    // 280 of tax on a subtotal of 1750 is 280 / 1750 * 100 = 16, a percentage and not a fraction.
    EXPECT_EQ(order.effectiveTaxRate(), 16.0);
    // One naan of 150 back, with its 16 % tax.
    EXPECT_EQ(order.refundedAmount(), 174.0);
    // The total less the refund: 2030 - 174 = 1856.
    EXPECT_EQ(order.netTotal(), 1856.0);
    EXPECT_TRUE(order.hasRefund());
    // A part refund does not end the paid state, so isPaid() and isPartiallyRefunded() hold
    // together here.
    EXPECT_TRUE(order.isPaid());
    EXPECT_TRUE(order.isPartiallyRefunded());
    EXPECT_FALSE(order.isUnpaid());
    // The reply has no customer block, so the name falls back to Walk-In, the telephone to an
    // empty text and the table to no value at all.
    EXPECT_EQ(order.customerName(), QStringLiteral("Walk-In"));
    EXPECT_EQ(order.telephone(), QString());
    EXPECT_FALSE(order.tableNumber().has_value());
}

TEST(OrderDetail, MissingKeysTakeTheDetailDefaults)
{
    const OrderDetail order = detail("{}");
    EXPECT_EQ(order.orderType, QStringLiteral("dinein"));
    EXPECT_EQ(order.paymentStatus, QStringLiteral("unpaid"));
    EXPECT_EQ(order.paymentMethod, QStringLiteral("cash"));
    EXPECT_EQ(order.statusName, QStringLiteral("Received"));
    // An order id of 0 gives the offline form of the number, which here ends in the defaults 1 and
    // 101.
    EXPECT_EQ(order.displayOrderNumber(), QStringLiteral("#OFFLINE-1-101"));
    // The key prefers client_uuid, as the reply test shows; without one it is "srv_" plus the
    // order id, here 0.
    EXPECT_EQ(order.uniqueKey(), QStringLiteral("srv_0"));
    EXPECT_TRUE(order.isUnpaid());
    EXPECT_EQ(order.subtotal(), 0.0);
    EXPECT_EQ(order.discountAmount(), 0.0);
    EXPECT_FALSE(order.taxTitle().has_value());
}

struct DetailMoneyCase {
    // Becomes the suffix of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    const char* json;
    // Taken from the row whose code is exactly "subtotal" and whose value is a number, otherwise
    // summed from the lines. With the codes "Subtotal" and a value of "9" as text, neither row
    // counts and the lines give 125.5 * 2 + 0.1 * 3 = 251.3.
    double subtotal;
    double taxAmount;
    // No value means that no title was found, which is not the same as an empty title: an empty
    // one is passed over in the search.
    std::optional<const char*> taxTitle;
    // Tax over the subtotal before discount, in percent: 223.2 / 1550 * 100 = 14.4, although the
    // tax is 16 % of the discounted 1395. Without a subtotal the rate is 0 even when there is tax,
    // as in the case with 5 of tax and no subtotal row or lines.
    double effectiveTaxRate;
    // Discount rows win over the blocks and count by absolute value, a row without a value adding
    // nothing: |-50| + 20.25 + 0 = 70.25, with the coupon block's 999 ignored. With no such row
    // the coupon and manual discount blocks are added up, 20 + 30 = 50.
    double discountAmount;
    // What the customer paid for the returned units, discount and tax included. A 350 line from a
    // subtotal of 1550 with 155 off cost 350 * 0.9 = 315, and its 16 % tax makes that 365.4. It
    // never exceeds the total: returning a 100 line of an order with a total of 50 gives 50.
    double refundedAmount;
    double netTotal;
};

class OrderDetailMoney : public ::testing::TestWithParam<DetailMoneyCase> { };

// The expectations allow the few last-place units of error that EXPECT_DOUBLE_EQ tolerates, since
// sums such as 0.1 * 3 have no exact binary form.
TEST_P(OrderDetailMoney, ComesFromTotalsRowsLinesAndBlocks)
{
    const DetailMoneyCase& c = GetParam();
    const OrderDetail order = detail(c.json);
    EXPECT_DOUBLE_EQ(order.subtotal(), c.subtotal);
    EXPECT_DOUBLE_EQ(order.taxAmount(), c.taxAmount);
    if (c.taxTitle.has_value()) {
        EXPECT_EQ(order.taxTitle(), QString::fromUtf8(*c.taxTitle));
    } else {
        EXPECT_FALSE(order.taxTitle().has_value());
    }
    EXPECT_DOUBLE_EQ(order.effectiveTaxRate(), c.effectiveTaxRate);
    EXPECT_DOUBLE_EQ(order.discountAmount(), c.discountAmount);
    EXPECT_DOUBLE_EQ(order.refundedAmount(), c.refundedAmount);
    EXPECT_DOUBLE_EQ(order.netTotal(), c.netTotal);
}

// Tax amount and tax title may come from different rows. In the third case the code "TAX" matches
// despite its capitals and gives 160, but its title is empty, so the title is taken from the
// service row, whose 99 is not counted as tax. The text entry among the rows is skipped without an
// error. The last case guards against a loss of cents at twelve digits before the point, and its
// expected rate is written as the same division because it has no short decimal form.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderDetailMoney,
    ::testing::Values(
        DetailMoneyCase{"refund_carries_its_tax",
                        R"({"total": 232, "cart": [{"price": 100, "quantity": 1, "refunded_qty": 1},)"
                        R"( {"price": 100, "quantity": 1}], "totals": [{"code": "subtotal", "value": 200},)"
                        R"( {"code": "tax", "title": "GST", "value": 32}]})",
                        200, 32, "GST", 16, 0, 116, 116},
        DetailMoneyCase{"refund_gives_back_what_the_discounted_units_were_paid",
                        R"({"total": 1618.2, "cart": [{"price": 350, "quantity": 1, "refunded_qty": 1},)"
                        R"( {"price": 1200, "quantity": 1}], "totals": [{"code": "subtotal", "value": 1550},)"
                        R"( {"code": "coupon", "value": -155}, {"code": "tax", "value": 223.2}]})",
                        1550, 223.2, std::nullopt, 14.4, 155, 365.4, 1252.8},
        DetailMoneyCase{"first_tax_row_gives_the_amount_first_titled_one_the_title",
                        R"({"total": 1160, "totals": [{"code": "TAX", "title": "", "value": 160},)"
                        R"( {"code": "service", "title": "Sales Tax 16%", "value": 99}, "not a row",)"
                        R"( {"code": "subtotal", "value": 1000}]})",
                        1000, 160, "Sales Tax 16%", 16, 0, 0, 1160},
        DetailMoneyCase{"accounting_tax_code_counts",
                        R"({"total": 105, "totals": [{"code": "accountingtax", "title": "FBR", "value": 5}]})", 0, 5,
                        "FBR", 0, 0, 0, 105},
        DetailMoneyCase{"subtotal_code_is_exact_and_needs_a_number",
                        R"({"total": 500, "cart": [{"price": 125.5, "quantity": 2}, {"price": 0.1, "quantity": 3}],)"
                        R"( "totals": [{"code": "Subtotal", "value": 9}, {"code": "subtotal", "value": "9"}]})",
                        251.3, 0, std::nullopt, 0, 0, 0, 500},
        DetailMoneyCase{"discount_rows_sum_their_absolute_values",
                        R"({"total": 950, "totals": [{"code": "discount", "value": -50},)"
                        R"( {"code": "coupon", "value": 20.25}, {"code": "manual_discount"}],)"
                        R"( "coupon": {"discount": 999}})",
                        0, 0, std::nullopt, 0, 70.25, 0, 950},
        DetailMoneyCase{"without_discount_rows_the_blocks_count",
                        R"({"total": 950, "coupon": {"code": "SAVE10", "discount": 20},)"
                        R"( "manual_discount": {"discount_type": "fixed", "amount": 30}})",
                        0, 0, std::nullopt, 0, 50, 0, 950},
        DetailMoneyCase{"refund_is_capped_at_the_total",
                        R"({"total": 50, "cart": [{"price": 100, "quantity": 1, "refunded_qty": 1}]})", 100, 0,
                        std::nullopt, 0, 0, 50, 0},
        DetailMoneyCase{"large_amounts_stay_exact_to_the_cent",
                        R"({"total": 123456789012.34, "totals": [{"code": "subtotal", "value": 106428266390.0},)"
                        R"( {"code": "tax", "value": 17028522622.34}]})",
                        106428266390.0, 17028522622.34, std::nullopt, 17028522622.34 / 106428266390.0 * 100, 0, 0,
                        123456789012.34}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(OrderDetail, StatusTestsWithoutTheCancelTest)
{
    // A summary never counts a canceled order as unpaid; the detail has no such test.
    const OrderDetail canceled = detail(R"({"status_name": "Canceled", "payment_status": "unpaid"})");
    EXPECT_TRUE(canceled.isUnpaid());
    const OrderDetail voided = detail(R"({"status_name": "Voided [Offline]", "payment_status": "paid"})");
    EXPECT_TRUE(voided.isVoided());
    // The void in the status name outweighs a payment status of "paid", so the order counts as
    // neither paid nor unpaid.
    EXPECT_FALSE(voided.isPaid());
    EXPECT_FALSE(voided.isUnpaid());
    // The order type is compared without regard to case.
    EXPECT_TRUE(detail(R"({"order_type": "DineIn"})").isDineIn());
    EXPECT_FALSE(detail(R"({"order_type": "counter"})").isDineIn());
}

// First and last name are joined with a space, and a missing last name leaves no trailing blank.
// The "name" key serves when there is no first name, and Walk-In when the names are blank or
// "name" is not text. A numeric table number is turned into text, 4 into "4".
TEST(OrderDetail, CustomerTextsComeFromTheCustomerBlock)
{
    struct Case {
        const char* customer;
        const char* name;
        const char* telephone;
        std::optional<const char*> table;
    };
    const Case cases[] = {
        {R"({"first_name": "Imran", "last_name": "Qureshi", "telephone": "03001234567", "table_number": 4})",
         "Imran Qureshi", "03001234567", "4"},
        {R"({"first_name": "Imran"})", "Imran", "", std::nullopt},
        {R"({"name": "Ayesha Malik", "telephone": "03214567890", "table_number": "T2"})", "Ayesha Malik", "03214567890",
         "T2"},
        {R"({"first_name": " ", "name": ""})", "Walk-In", "", std::nullopt},
        {R"({"name": 7})", "Walk-In", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customer);
        Json json = Json::object();
        // The case text is only the customer block, so it is put under its key in an otherwise
        // empty order.
        json["customer"] = Json::parse(c.customer);
        const OrderDetail order = OrderDetail::fromJson(json);
        EXPECT_EQ(order.customerName(), QString::fromUtf8(c.name));
        EXPECT_EQ(order.telephone(), QString::fromUtf8(c.telephone));
        if (c.table.has_value()) {
            EXPECT_EQ(order.tableNumber(), QString::fromUtf8(*c.table));
        } else {
            EXPECT_FALSE(order.tableNumber().has_value());
        }
    }
}

// A block key of the wrong kind does not stop an order from loading. The error comes from the
// getter that needs the key, so callers can meet Json::type_error long after fromJson has
// returned.
TEST(OrderDetail, GettersFailOnBlockKeysOfTheWrongKind)
{
    // Built outside EXPECT_THROW, so an exception from fromJson would fail the test instead of
    // passing for the getter's own.
    const OrderDetail badTotals = detail(R"({"totals": [{"code": 5, "value": 10}]})");
    EXPECT_THROW(badTotals.taxAmount(), Json::type_error);
    EXPECT_THROW(badTotals.taxTitle(), Json::type_error);
    // Status tests reach the tax rows only once a line was refunded.
    EXPECT_NO_THROW(badTotals.isPaid());
    // The refunded line makes the refund needed, the refund needs the tax, and the search for the
    // tax row then meets a title that is an array.
    const OrderDetail refunded =
        detail(R"({"total": 100, "cart": [{"price": 50, "refunded_qty": 1}], "totals": [{"title": ["Tax"]}]})");
    EXPECT_THROW(refunded.isPaid(), Json::type_error);
    EXPECT_THROW(refunded.netTotal(), Json::type_error);
    // The last name and the telephone are strict about their kind, unlike "name", where a number
    // merely leads to Walk-In.
    EXPECT_THROW(detail(R"({"customer": {"last_name": 3}})").customerName(), Json::type_error);
    EXPECT_THROW(detail(R"({"customer": {"telephone": 3001234567}})").telephone(), Json::type_error);
    // Nothing fails on a missing key.
    const OrderDetail sparse = detail(R"({"totals": [{}], "customer": {}, "coupon": {}})");
    EXPECT_EQ(sparse.netTotal(), 0.0);
    EXPECT_EQ(sparse.customerName(), QStringLiteral("Walk-In"));
}
