/*
 * Checks OrderSummary, the list's view of an order: how fromJson fills and converts its fields,
 * how an order gets its key and display number, and how the status tests combine status name,
 * payment status, refunded amount and the optional unpaid flag. Here the subtotal, tax and
 * refunded amount are read from the JSON as given, not worked out from rows and lines. The status
 * table at the end runs all status tests on each case, so it also shows which of them can hold
 * together.
 */
#include "core/models/order_summary.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One order of the back end's order list, as the hub's list call returns it.
constexpr const char* kListedOrder =
    R"({"order_id":1002,"client_uuid":"ord_1741497600000_5","order_type":"dinein","table_number":"5",)"
    R"("customer_name":"Walk-In","telephone":"","payment_status":"unpaid","payment_method":"paylater",)"
    R"("status_name":"In Kitchen","is_unpaid":true,"subtotal":1350.0,"tax_amount":216.0,"total":1566.0,)"
    R"("amount_paid":0.0,"balance_due":1566.0,"refunded_amount":0.0,"created_at":"2025-03-09T10:20:00+05:00",)"
    R"~("elapsed_time":"25m","items":[{"id":201,"order_menu_id":5003,"name":"Seekh Kebab (4 pcs)","price":950.0,)~"
    R"("quantity":1,"refunded_qty":0,"selected_options":[],"order_batch_id":56,"batch_number":1},)"
    R"({"id":402,"order_menu_id":5005,"name":"Doodh Patti Chai","price":120.0,"quantity":2,"refunded_qty":0,)"
    R"("selected_options":[{"option_value_id":4001,"qty":1,"name":"Regular","price":0.0}],"order_batch_id":57,)"
    R"("batch_number":2}]})";

} // namespace

// The item name in kListedOrder ends in a bracket followed by a quote, which would close a plain
// raw string, so that piece uses ~ as its delimiter.
TEST(OrderSummary, ReadsAListedOrder)
{
    const OrderSummary order = OrderSummary::fromJson(Json::parse(kListedOrder));
    EXPECT_EQ(order.orderId, 1002);
    EXPECT_EQ(order.uniqueKey(), QStringLiteral("ord_1741497600000_5"));
    EXPECT_EQ(order.displayOrderNumber(), QStringLiteral("#1002"));
    EXPECT_EQ(order.tableNumber, QStringLiteral("5"));
    EXPECT_EQ(order.total, 1566.0);
    EXPECT_EQ(order.subtotal, 1350.0);
    EXPECT_EQ(order.taxAmount, 216.0);
    // 10:20 at +05:00 is 05:20 in UTC, so the offset in the text must be honoured.
    EXPECT_EQ(order.createdAt.toUTC(), QDateTime(QDate(2025, 3, 9), QTime(5, 20), Qt::UTC));
    ASSERT_EQ(order.items.size(), 2);
    EXPECT_EQ(order.items[1].selectedOptions[0].name, QStringLiteral("Regular"));
    EXPECT_EQ(order.items[1].batchNumber, 2);
    // The received lines are kept as compact text too, in the order received.
    ASSERT_TRUE(order.itemsJson.has_value());
    EXPECT_EQ(order.itemsJson->toStdString(), Json::parse(kListedOrder)["items"].dump());
    EXPECT_TRUE(order.isUnpaid());
}

TEST(OrderSummary, MissingKeysTakeTheListDefaults)
{
    const OrderSummary order = OrderSummary::fromJson(Json::parse(R"({"total": 250.5})"));
    EXPECT_EQ(order.orderId, 0);
    EXPECT_EQ(order.subtotal, 250.5); // the total stands in
    EXPECT_EQ(order.customerName, QStringLiteral("Walk-In"));
    EXPECT_EQ(order.orderType, QStringLiteral("dinein"));
    EXPECT_EQ(order.paymentStatus, QStringLiteral("unpaid"));
    EXPECT_EQ(order.paymentMethod, QStringLiteral("cash"));
    EXPECT_EQ(order.statusName, QStringLiteral("Received"));
    EXPECT_FALSE(order.tableNumber.has_value());
    EXPECT_FALSE(order.itemsJson.has_value());
    // The flag stays unset when its key is missing, which is different from false: unset leaves
    // isUnpaid() to the statuses.
    EXPECT_FALSE(order.unpaidFlag.has_value());
    // The creation time is valid even though the JSON has none.
    EXPECT_TRUE(order.createdAt.isValid());
}

// Defaults stand in for missing keys, not for blank texts: a customer name of blanks is trimmed to
// nothing and stays empty, where OrderDetail's customerName() would give Walk-In. Numbers are cut
// to whole ones, 512.9 to 512, and a numeric table becomes text.
TEST(OrderSummary, ConvertsWhereTheListConverts)
{
    const OrderSummary order = OrderSummary::fromJson(
        Json::parse(R"({"order_id": 512.9, "table_number": 4, "customer_name": "   ", "telephone": " 0300 ",)"
                    R"( "daily_seq": 104.0, "items_json": "[]", "items": [{"name": "Roti"}]})"));
    EXPECT_EQ(order.orderId, 512);
    EXPECT_EQ(order.tableNumber, QStringLiteral("4"));
    EXPECT_EQ(order.customerName, QString()); // blanks only: empty, not "Walk-In"
    EXPECT_EQ(order.telephone, QStringLiteral("0300"));
    EXPECT_EQ(order.dailySeq, 104);
    EXPECT_EQ(order.itemsJson, QStringLiteral("[]")); // given text wins over the received list
}

// The key is client_uuid unless that is missing or empty, then "srv_" plus the order id, even for
// an id of 0 or below. The display number shows the id only when it is positive. Otherwise it is
// built from terminal and daily sequence, which default to 1 and 101, so terminal 2 with sequence
// 104 gives #OFFLINE-2-104.
TEST(OrderSummary, KeysAndDisplayNumbers)
{
    struct Case {
        const char* json;
        const char* uniqueKey;
        const char* displayNumber;
    };
    const Case cases[] = {
        {R"({"order_id": 0, "daily_seq": 7})", "srv_0", "#OFFLINE-1-7"},
        {R"({"order_id": 0})", "srv_0", "#OFFLINE-1-101"},
        {R"({"order_id": 0, "terminal_id": 2, "daily_seq": 104, "client_uuid": "ord_1"})", "ord_1", "#OFFLINE-2-104"},
        {R"({"order_id": 512, "terminal_id": 2, "daily_seq": 104, "client_uuid": ""})", "srv_512", "#512"},
        {R"({"order_id": -3})", "srv_-3", "#OFFLINE-1-101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const OrderSummary order = OrderSummary::fromJson(Json::parse(c.json));
        EXPECT_EQ(order.uniqueKey(), QString::fromUtf8(c.uniqueKey));
        EXPECT_EQ(order.displayOrderNumber(), QString::fromUtf8(c.displayNumber));
    }
}

struct SummaryStatusCase {
    // Used as the test's name suffix, so it has to be unique among the cases.
    const char* name;
    const char* statusName;
    const char* paymentStatus;
    double total;
    double refunded;
    // No value leaves is_unpaid out of the JSON altogether.
    std::optional<bool> unpaidFlag;
    // The cases fill these by position, and swapping two would still compile while silently
    // changing what each case expects.
    bool voided, paid, refundedAll, partial, unpaid, canceled;
    // The total less the refunded amount, never below zero: 100 with 150 refunded gives 0.
    double netTotal;
};

class OrderSummaryStatus : public ::testing::TestWithParam<SummaryStatusCase> { };

TEST_P(OrderSummaryStatus, ReadsStatusPaymentAndRefunds)
{
    const SummaryStatusCase& c = GetParam();
    // A braced list whose entries are all pairs starting with a text becomes a JSON object, not an
    // array of arrays.
    Json json = {{"status_name", c.statusName},
                 {"payment_status", c.paymentStatus},
                 {"total", c.total},
                 {"refunded_amount", c.refunded}};
    // The key is added only when the case has a flag, so that the other cases take the path that
    // decides from the statuses.
    if (c.unpaidFlag.has_value()) {
        json["is_unpaid"] = *c.unpaidFlag;
    }
    const OrderSummary order = OrderSummary::fromJson(json);
    EXPECT_EQ(order.isVoided(), c.voided);
    EXPECT_EQ(order.isPaid(), c.paid);
    EXPECT_EQ(order.isRefunded(), c.refundedAll);
    EXPECT_EQ(order.isPartiallyRefunded(), c.partial);
    EXPECT_EQ(order.isUnpaid(), c.unpaid);
    EXPECT_EQ(order.isCanceled(), c.canceled);
    EXPECT_EQ(order.netTotal(), c.netTotal);
}

// Status names are matched by a part of the text and without regard to case, as "Voided [Offline]"
// and "Order CANCELLED" show. A refund covering the total ends the paid state, while 40 of 100
// leaves the order both paid and partly refunded. Zero refunded of a zero total is no refund, but
// a payment status of "refunded" is one whatever the amounts. The unpaid flag wins over the
// statuses either way, so a voided order with a true flag is both voided and unpaid. Without a
// flag, a canceled order is not unpaid.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderSummaryStatus,
    ::testing::Values(
        SummaryStatusCase{
            "voided_offline", "Voided [Offline]", "paid", 100, 0, {}, true, false, false, false, false, false, 100},
        SummaryStatusCase{
            "paid_in_capitals", "Completed", "PAID", 100, 0, {}, false, true, false, false, false, false, 100},
        SummaryStatusCase{
            "nothing_to_refund", "Received", "unpaid", 0, 0, {}, false, false, false, false, true, false, 0},
        SummaryStatusCase{
            "refunded_in_full", "Completed", "paid", 100, 100, {}, false, false, true, false, false, false, 0},
        SummaryStatusCase{
            "paid_and_partly_refunded", "Completed", "paid", 100, 40, {}, false, true, false, true, false, false, 60},
        SummaryStatusCase{
            "refunded_beyond_total", "Completed", "paid", 100, 150, {}, false, false, true, false, false, false, 0},
        SummaryStatusCase{
            "refunded_by_status", "Completed", "refunded", 0, 0, {}, false, false, true, false, false, false, 0},
        SummaryStatusCase{"partly_refunded_by_status",
                          "Completed",
                          "partially_refunded",
                          100,
                          0,
                          {},
                          false,
                          false,
                          false,
                          true,
                          false,
                          false,
                          100},
        SummaryStatusCase{"flag_false_beats_status", "Received", "unpaid", 80, 0, false, false, false, false, false,
                          false, false, 80},
        SummaryStatusCase{"flag_true_beats_void", "Voided", "voided", 80, 0, true, true, false, false, false, true,
                          false, 80},
        SummaryStatusCase{"canceled_is_never_unpaid",
                          "Order CANCELLED",
                          "unpaid",
                          80,
                          0,
                          {},
                          false,
                          false,
                          false,
                          false,
                          false,
                          true,
                          80}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });
