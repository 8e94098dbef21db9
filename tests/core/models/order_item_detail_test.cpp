/*
 * Checks how one order line is read from JSON and written back: the exact written text, the
 * defaults for missing keys, the cutting of fractions, and the way a fired flag is turned into
 * round numbers. Most comparisons of the written form are on whole text, so key order and number
 * format count as much as the values.
 */
#include "core/models/order_item_detail.h"

#include "record_json.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <optional>

// The input has to be in the exact written form, compact and with the keys in output order, for
// the texts to match. The first line has a numeric id and the second a text id, and each must come
// back in its own kind. Absent round fields and comments are written as null.
TEST(OrderItemDetail, RoundTripsAStoredLine)
{
    // A line of the back end's order detail in its written form.
    const std::string line =
        R"({"id":402,"order_menu_id":5005,"name":"Doodh Patti Chai","base_name":"Doodh Patti Chai","price":120.0,)"
        R"("quantity":2,"refunded_qty":1,"is_custom":false,"selected_options":[{"option_value_id":4001,"qty":1,)"
        R"("name":"Regular","price":0.0}],"order_batch_id":57,"batch_number":2,"comment":"Less sugar"})";
    EXPECT_EQ(test::roundTrip<OrderItemDetail>(line), line);

    const std::string custom =
        R"({"id":"custom_1741497590123456","order_menu_id":0,"name":"Birthday Cake","base_name":"Cake",)"
        R"("price":2500.75,"quantity":1,"refunded_qty":0,"is_custom":true,"selected_options":[],)"
        R"("order_batch_id":null,"batch_number":null,"comment":null})";
    EXPECT_EQ(test::roundTrip<OrderItemDetail>(custom), custom);
}

TEST(OrderItemDetail, MissingKeysTakeLineDefaults)
{
    // A null id counts as no id, and the base name is copied from the name when its key is
    // missing.
    const OrderItemDetail line = OrderItemDetail::fromJson(Json::parse(R"({"name": "Roti", "id": null})"));
    EXPECT_FALSE(line.id.has_value());
    EXPECT_EQ(line.baseName, QStringLiteral("Roti"));
    EXPECT_EQ(line.quantity, 1);
    EXPECT_EQ(line.refundedQty, 0);
    EXPECT_FALSE(line.orderBatchId.has_value());
    EXPECT_FALSE(line.comment.has_value());
    EXPECT_EQ(line.toJson().dump(),
              R"({"id":null,"order_menu_id":0,"name":"Roti","base_name":"Roti","price":0.0,"quantity":1,)"
              R"("refunded_qty":0,"is_custom":false,"selected_options":[],"order_batch_id":null,)"
              R"("batch_number":null,"comment":null})");
}

// Fractions are cut off and not rounded: a quantity of 2.9 becomes 2 and an option's 3.7 becomes
// 3, where rounding would give 3 and 4. A whole value written as 5001.0 is accepted as 5001.
TEST(OrderItemDetail, WholeNumbersTruncateTowardZero)
{
    const OrderItemDetail line =
        OrderItemDetail::fromJson(Json::parse(R"({"quantity": 2.9, "refunded_qty": 1.5, "order_menu_id": 5001.0,)"
                                              R"( "selected_options": [{"option_value_id": 7.0, "qty": 3.7}]})"));
    EXPECT_EQ(line.quantity, 2);
    EXPECT_EQ(line.refundedQty, 1);
    EXPECT_EQ(line.orderMenuId, 5001);
    EXPECT_EQ(line.selectedOptions[0].optionValueId, 7);
    EXPECT_EQ(line.selectedOptions[0].qty, 3);
}

// A true flag fills only the round fields that are missing. The batch number falls back to 1 and
// the batch id to the batch number, so a flag with batch number 3 gives 3 and 3, while a flag with
// batch id 57 gives 57 and 1. A false flag fills nothing.
TEST(OrderItemDetail, FiredFlagFillsTheRoundFields)
{
    struct Case {
        const char* json;
        std::optional<qint64> orderBatchId;
        std::optional<qint64> batchNumber;
    };
    const Case cases[] = {
        {R"({"is_fired": true})", 1, 1},
        {R"({"is_fired": true, "batch_number": 3})", 3, 3},
        {R"({"is_fired": true, "order_batch_id": 57})", 57, 1},
        {R"({"is_fired": false, "batch_number": 3})", std::nullopt, 3},
        {R"({"batch_number": 2, "order_batch_id": 57})", 57, 2},
        {R"({})", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const OrderItemDetail line = OrderItemDetail::fromJson(Json::parse(c.json));
        EXPECT_EQ(line.orderBatchId, c.orderBatchId);
        EXPECT_EQ(line.batchNumber, c.batchNumber);
        // The flag is read but never written back; its meaning lives on in the two round fields.
        EXPECT_FALSE(line.toJson().contains("is_fired"));
    }
}
