/*
 * Checks how the reply to firing a round of an order is turned into a FireBatchResult with its
 * cart lines. The read helper parses a text and hands it to fromJson, which takes values from
 * "data" and falls back to the top level. Lines get missing values filled in from their position
 * and from the round. Other cases set fields directly to test effectiveOrderNumber and itemsCount,
 * the latter depending on batchId matching the lines' orderBatchId.
 */
#include "core/models/fire_batch_result.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Parsing and reading happen in one call, so a test can wrap both in EXPECT_THROW. A broken
// literal would throw a parse error instead of the type_error expected there.
FireBatchResult read(const char* text)
{
    return FireBatchResult::fromJson(Json::parse(text));
}

} // namespace

TEST(FireBatchResult, ReadsTheFireReplyAsReturned)
{
    // The second piece uses the ~ delimiter because "(4 pcs)" is followed by a quote, and that
    // pair of characters would end a plain raw string early.
    const FireBatchResult result = read(
        R"({"success":true,"data":{"batch_id":57,"batch_number":2,"order_id":1002,"invoice_no":"1002","cart":[)"
        R"~({"line_id":"201_1741497590123456","menu_id":201,"name":"Seekh Kebab (4 pcs)","price":950.0,"quantity":1,)~"
        R"("comment":"Well done","is_fired":true,"order_batch_id":56,"batch_number":1,"selected_options":[]},)"
        R"({"line_id":"402_1741498790123456","menu_id":402,"name":"Doodh Patti Chai","price":120.0,"quantity":2,)"
        R"("is_fired":true,"order_batch_id":57,"batch_number":2,"selected_options":[{"option_value_id":4001,)"
        R"("option_name":"Sugar","name":"Regular","price":0.0,"quantity":1}]}]}})");
    EXPECT_EQ(result.batchId, 57);
    EXPECT_EQ(result.batchNumber, 2);
    EXPECT_EQ(result.orderId, 1002);
    EXPECT_EQ(result.orderNumber, QStringLiteral("1002"));
    EXPECT_EQ(result.effectiveOrderNumber(), QStringLiteral("1002"));
    // The cart holds the whole order, but the count covers this round: only the tea carries
    // order_batch_id 57, the kebab belongs to 56.
    EXPECT_EQ(result.itemsCount(), 1);
    ASSERT_EQ(result.items.size(), 2);
    const CartItem& kebab = result.items[0];
    EXPECT_EQ(kebab.lineId, QStringLiteral("201_1741497590123456"));
    EXPECT_EQ(kebab.menuId, 201);
    EXPECT_EQ(kebab.comment, QStringLiteral("Well done"));
    EXPECT_EQ(kebab.orderBatchId, 56);
    EXPECT_EQ(kebab.batchNumber, 1);
    EXPECT_TRUE(kebab.isFired);
    EXPECT_FALSE(kebab.isCustom);
    const CartItem& chai = result.items[1];
    EXPECT_EQ(chai.quantity, 2);
    ASSERT_EQ(chai.selectedOptions.size(), 1);
    EXPECT_EQ(chai.selectedOptions[0].optionValueId, 4001);
    EXPECT_EQ(chai.unitPrice(), 120.0);
}

TEST(FireBatchResult, RoundAndOrderFallBackToTheTopLevel)
{
    // "data" is present but lacks both values, so they come from the top level. A missing batch_id
    // reads as 1.
    const FireBatchResult inData = read(R"({"batch_number": 4, "order_id": 88, "data": {"cart": []}})");
    EXPECT_EQ(inData.batchId, 1);
    EXPECT_EQ(inData.batchNumber, 4);
    EXPECT_EQ(inData.orderId, 88);
    EXPECT_FALSE(inData.orderNumber.has_value());

    // When both levels carry the round number, the one inside "data" wins: 2, not 4.
    const FireBatchResult bodyWins =
        read(R"({"batch_number": 4, "data": {"batch_number": 2, "display_order_number": "#OFF-3"}})");
    EXPECT_EQ(bodyWins.batchNumber, 2);
    EXPECT_EQ(bodyWins.orderNumber, QStringLiteral("#OFF-3"));
    EXPECT_FALSE(bodyWins.orderId.has_value());

    // Without "data" the top level is the body. A real batch_id is accepted and cut to 12, unlike
    // the option ids tested below, which throw.
    const FireBatchResult bare = read(R"({"batch_id": 12.7})");
    EXPECT_EQ(bare.batchId, 12);
    EXPECT_FALSE(bare.batchNumber.has_value());
    EXPECT_TRUE(bare.items.isEmpty());
}

TEST(FireBatchResult, ReturnedLinesFillTheirFieldsFromWhatTheyCarry)
{
    const FireBatchResult result =
        read(R"({"batch_id": 57, "batch_number": 3, "cart": [)"
             R"({"order_batch_id": 57},)"
             R"({"order_batch_id": 56, "is_fired": false},)"
             R"({"menu_id": 12.0, "id": "31", "name": 42, "comment": 7, "quantity": 2.5},)"
             R"({"id": "abc", "line_id": 9},)"
             R"({"options": [{"option_value_id": 3, "qty": 2, "price": 15}], "price": 130, "is_custom": true}]})");
    ASSERT_EQ(result.items.size(), 5);

    // This line has no is_fired key but carries this round's batch id, so it reads as fired. An
    // explicit false, as in the next line, is respected.
    EXPECT_TRUE(result.items[0].isFired);
    EXPECT_EQ(result.items[0].batchNumber, 3); // this round's number
    // A line without line_id gets one made of its id and its index in the cart. The missing id is
    // spelled "null", and the index keeps such lines apart: null_0 here, null_4 for the last one.
    EXPECT_EQ(result.items[0].lineId, QStringLiteral("null_0"));
    EXPECT_EQ(result.items[0].name, QStringLiteral("Item"));
    EXPECT_EQ(result.items[0].menuId, 0);

    EXPECT_FALSE(result.items[1].isFired);
    EXPECT_FALSE(result.items[1].batchNumber.has_value());

    // The real 12.0 is not taken as a menu id, so the reader goes on to "id" and parses the text
    // "31". The made-up line id uses the same value with index 2.
    EXPECT_EQ(result.items[2].menuId, 31);
    EXPECT_EQ(result.items[2].lineId, QStringLiteral("31_2"));
    EXPECT_EQ(result.items[2].name, QStringLiteral("42"));
    EXPECT_EQ(result.items[2].comment, QStringLiteral("7"));
    // A fractional quantity is cut, not rounded up: 2.5 gives 2.
    EXPECT_EQ(result.items[2].quantity, 2);
    EXPECT_FALSE(result.items[2].isFired);

    // Text that is no number leaves the menu id at 0, and a numeric line_id is turned into text.
    EXPECT_EQ(result.items[3].menuId, 0);
    EXPECT_EQ(result.items[3].lineId, QStringLiteral("9"));

    // The returned price already holds the options: the line is not charged twice.
    const CartItem& buttered = result.items[4];
    // The line uses "options" and "qty", which are read like selected_options and quantity. Adding
    // the options again would give 130 + 2 * 15 = 160 instead of 130.
    EXPECT_EQ(buttered.selectedOptions[0].quantity, 2);
    EXPECT_EQ(buttered.unitPrice(), 130.0);
    EXPECT_EQ(buttered.toJson()["price"], 130.0);
    EXPECT_TRUE(buttered.isCustom);
    EXPECT_EQ(buttered.lineId, QStringLiteral("null_4"));
}

TEST(FireBatchResult, EffectiveOrderNumberAndCount)
{
    struct Case {
        std::optional<const char*> orderNumber;
        std::optional<qint64> orderId;
        const char* expected;
    };
    // The order number wins whenever it is set, even if empty. Otherwise the id is shown with a #,
    // and an id that is missing or 0 gives "OFFLINE".
    const Case cases[] = {
        {std::nullopt, 0, "OFFLINE"}, {std::nullopt, std::nullopt, "OFFLINE"}, {std::nullopt, 14, "#14"}, {"", 14, ""},
        {"1002", 1002, "1002"},
    };
    for (const Case& c : cases) {
        FireBatchResult result;
        if (c.orderNumber.has_value()) {
            result.orderNumber = QString::fromUtf8(*c.orderNumber);
        }
        result.orderId = c.orderId;
        EXPECT_EQ(result.effectiveOrderNumber(), QString::fromUtf8(c.expected));
    }

    FireBatchResult counted;
    // Three lines in rounds 3, 3 and 2 let the count tell a matching batch from one that matches
    // nothing.
    for (qint64 round : {3, 3, 2}) {
        CartItem line;
        line.orderBatchId = round;
        line.quantity = 5; // lines are counted, not units
        counted.items.append(line);
    }
    counted.batchId = 3;
    EXPECT_EQ(counted.itemsCount(), 2);
    // No line belongs to batch 5, so the count falls back to all three lines instead of 0.
    counted.batchId = 5;
    EXPECT_EQ(counted.itemsCount(), 3);
}

TEST(FireBatchResult, DataAndLinesMustBeMaps)
{
    // A "data" value that is not a map throws; it is not skipped in favour of the top level.
    EXPECT_THROW(read(R"({"data": [1]})"), Json::type_error);
    EXPECT_THROW(read(R"({"data": "ok"})"), Json::type_error);
    EXPECT_THROW(read(R"({"cart": [{"line_id": "a"}, 4]})"), Json::type_error);
    EXPECT_THROW(read(R"({"cart": {"line_id": "a"}})"), Json::type_error);
    EXPECT_THROW(read(R"({"cart": [{"price": "950"}]})"), Json::type_error);
    EXPECT_THROW(read(R"({"cart": [{"selected_options": [{"option_value_id": 5.0}]}]})"), Json::type_error);
}
