/*
 * Checks how the outcome of a checkout is put together, either from the server's reply or locally
 * for an offline sale. Values in the reply come first, and the request's tender method, amount and
 * change fill the gaps. The table tests then cover the fallbacks for change and order number, and
 * the label shown for an order.
 */
#include "core/models/checkout_result.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(CheckoutResult, ReadsTheOrderReplyWithTheRequestFillingGaps)
{
    const Json reply = Json::parse(
        R"({"success":true,"data":{"order_id":1001,"invoice_no":"1001","subtotal":1750.0,"discount_amount":0.0,)"
        R"("tax_amount":280.0,"pos_fee":0.0,"total":2030.0,"payment_method":"cash","receipt_data":{"items":[]}}})");
    // The last three arguments come from the request: the tender method, the amount tendered and
    // the change. A change of 0 means it is worked out here, as 2100 - 2030 = 70.
    const CheckoutResult result = CheckoutResult::fromJson(reply, QStringLiteral("card"), 2100, 0);
    EXPECT_EQ(result.orderId, 1001);
    EXPECT_EQ(result.orderNumber, QStringLiteral("1001"));
    EXPECT_EQ(result.subtotal, 1750.0);
    EXPECT_EQ(result.taxAmount, 280.0);
    EXPECT_EQ(result.total, 2030.0);
    EXPECT_EQ(result.paymentMethod, QStringLiteral("cash")); // the reply's tender wins
    EXPECT_EQ(result.amountTendered, 2100.0);
    EXPECT_EQ(result.changeDue, 70.0);
    EXPECT_EQ(result.receiptData, Json::parse(R"({"items":[]})"));
    EXPECT_FALSE(result.fiscalInvoiceNo.has_value());
    EXPECT_FALSE(result.isOffline);
    EXPECT_FALSE(result.clientUuid.has_value());
    EXPECT_EQ(result.displayOrderNumber(), QStringLiteral("#1001"));
}

TEST(CheckoutResult, TenderAndChangeRules)
{
    struct Case {
        const char* reply;
        double tendered;
        double change;
        double expectedTendered;
        double expectedChange;
        const char* orderNumber;
        double subtotal;
    };
    // With nothing tendered, the total of 500 is taken as tendered. Tendering 450 for 500 gives
    // change 0, not -50. A change passed in wins over the computed one: 12.5 stays, although 1300
    // - 1287.6 is 12.4. A missing subtotal takes the total, and a missing invoice number takes the
    // order id. When data is absent or is not an object, the fields are read from the top level.
    const Case cases[] = {
        {R"({"data": {"total": 500, "order_id": 9}})", 600, 0, 600, 100, "9", 500},
        {R"({"data": {"total": 500, "order_id": 9}})", 0, 0, 500, 0, "9", 500},
        {R"({"data": {"total": 500}})", 450, 0, 450, 0, "", 500},
        {R"({"total": 1287.6, "subtotal": 1110, "invoice_no": "INV-7"})", 1300, 12.5, 1300, 12.5, "INV-7", 1110},
        {R"({"data": [1], "total": 99.99, "order_id": 3})", 100, 0, 100, 0.01, "3", 99.99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const CheckoutResult result =
            CheckoutResult::fromJson(Json::parse(c.reply), QStringLiteral("cash"), c.tendered, c.change);
        EXPECT_DOUBLE_EQ(result.amountTendered, c.expectedTendered);
        // 100 - 99.99 is not exactly 0.01 in binary, hence the tolerance.
        EXPECT_NEAR(result.changeDue, c.expectedChange, 1e-9);
        EXPECT_EQ(result.orderNumber, QString::fromUtf8(c.orderNumber));
        EXPECT_DOUBLE_EQ(result.subtotal, c.subtotal);
        EXPECT_EQ(result.paymentMethod, QStringLiteral("cash"));
    }
}

TEST(CheckoutResult, OfflineResultCarriesTheOfflineNumberAndTheLines)
{
    const Json lines = Json::parse(R"([{"line_id":"302_1","name":"Roti","quantity":4,"price":40.0}])");
    // The 2 and the 104 end up in the order number OFFLINE-2-104. The money adds up as 650 plus
    // 104 tax, 754 in total.
    const CheckoutResult result = CheckoutResult::offline(QStringLiteral("pos_1741500600000_1"), 104,
                                                          QStringLiteral("cash"), 2, 0, 0, 650, 0, 104, 754, lines);
    EXPECT_EQ(result.orderId, 0);
    EXPECT_EQ(result.orderNumber, QStringLiteral("OFFLINE-2-104"));
    EXPECT_EQ(result.displayOrderNumber(), QStringLiteral("#OFFLINE-2-104"));
    EXPECT_EQ(result.amountTendered, 754.0); // nothing tendered: the total
    EXPECT_EQ(result.total, 754.0);
    EXPECT_EQ(result.taxAmount, 104.0);
    EXPECT_EQ(result.posFee, 0.0);
    EXPECT_TRUE(result.isOffline);
    EXPECT_EQ(result.clientUuid, QStringLiteral("pos_1741500600000_1"));
    EXPECT_FALSE(result.receiptData.has_value());
    EXPECT_EQ(result.cartLines, lines);
}

TEST(CheckoutResult, DisplayNumber)
{
    struct Case {
        qint64 orderId;
        const char* orderNumber;
        bool offline;
        const char* expected;
    };
    // An online order with an id shows that id and ignores its number. Only 0 means there is no
    // id, so -4 is still shown. With id 0 the order number is used, given a leading # unless it
    // has one, and an empty number becomes #OFFLINE. An offline order shows its number even when
    // it has an id.
    const Case cases[] = {
        {9, "INV-9", false, "#9"},
        {0, "", false, "#OFFLINE"},
        {0, "#A-17", false, "#A-17"},
        {0, "A-17", false, "#A-17"},
        {5, "OFFLINE-1-101", true, "#OFFLINE-1-101"},
        {-4, "", false, "#-4"},
    };
    for (const Case& c : cases) {
        CheckoutResult result;
        result.orderId = c.orderId;
        result.orderNumber = QString::fromUtf8(c.orderNumber);
        result.isOffline = c.offline;
        EXPECT_EQ(result.displayOrderNumber(), QString::fromUtf8(c.expected)) << c.orderNumber;
    }
}

TEST(CheckoutResult, OrderIdMustBeAnInteger)
{
    // 9.0 is a whole number but a floating-point one in JSON, so it is refused. This reply has no
    // data object, which shows the check applies to top-level fields too.
    EXPECT_THROW(CheckoutResult::fromJson(Json::parse(R"({"order_id": 9.0})"), QString(), 0, 0), Json::type_error);
    EXPECT_THROW(CheckoutResult::fromJson(Json::parse(R"({"data": {"total": "500"}})"), QString(), 0, 0),
                 Json::type_error);
}
