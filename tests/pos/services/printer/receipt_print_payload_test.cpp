/*
 * Checks how one printed receipt line is built, either from a checkout's loosely typed JSON or
 * from a stored order line. The parameterised cases pin down defaults, which key wins, how reals
 * are cut to integers and which types are refused. The separate tests cover the option list and
 * the total worked out for a stored line.
 */
#include "pos/services/printer/models/receipt_print_payload.h"

#include "core/models/order_item_detail.h"
#include "pos/repositories/param_case_name.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One element of a checkout's receipt data and the line it reads as; a null
// name means the read fails with the JSON type error.
struct ItemCase {
    const char* name;
    const char* json;
    const char* itemName;
    qint64 quantity;
    double unitPrice;
    double lineTotal;
    qint64 refundedQuantity;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ItemCase. Without it, a failing case would be shown as raw bytes.
void PrintTo(const ItemCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReceiptItemRead : public ::testing::TestWithParam<ItemCase> { };

TEST_P(ReceiptItemRead, TellsIntegersFromDigitTextAndReals)
{
    const ItemCase& c = GetParam();
    const Json json = Json::parse(c.json);
    // Cases that must fail end here, so the numbers after their null name are only fillers.
    if (c.itemName == nullptr) {
        EXPECT_THROW(ReceiptItemPayload::fromJson(json), Json::type_error);
        return;
    }
    const ReceiptItemPayload item = ReceiptItemPayload::fromJson(json);
    EXPECT_EQ(item.name, QString::fromUtf8(c.itemName));
    EXPECT_EQ(item.quantity, c.quantity);
    // Compared with a small tolerance, because the unit price may come out of a division.
    EXPECT_DOUBLE_EQ(item.unitPrice, c.unitPrice);
    EXPECT_DOUBLE_EQ(item.lineTotal, c.lineTotal);
    EXPECT_EQ(item.refundedQuantity, c.refundedQuantity);
}

// Reals are cut towards zero, so 2.7 gives 2 and -1.5 gives -1, and the negative quantity carries
// on into a total of -100. With no subtotal the line total is quantity times price: 3 times 80 is
// 240. A subtotal of 150 stands even though 2 times 100 is 200. With no price, the unit price is
// the subtotal over the quantity, 900 over 3 being 300, while quantity 0 leaves it at 0 instead of
// dividing by zero.
INSTANTIATE_TEST_SUITE_P(
    ReceiptData, ReceiptItemRead,
    ::testing::Values(
        ItemCase{"defaults", R"({})", "Item", 1, 0, 0, 0},
        ItemCase{"quantity_integer", R"({"name":"Tea","quantity":3,"price":80})", "Tea", 3, 80, 240, 0},
        ItemCase{"quantity_real_truncated", R"({"quantity":2.7,"price":100})", "Item", 2, 100, 200, 0},
        ItemCase{"negative_real_truncated", R"({"quantity":-1.5,"price":100})", "Item", -1, 100, -100, 0},
        ItemCase{"quantity_digit_text", R"({"quantity":"3"})", nullptr, 0, 0, 0, 0},
        ItemCase{"qty_when_no_quantity", R"({"qty":3,"subtotal":900})", "Item", 3, 300, 900, 0},
        ItemCase{"quantity_before_qty", R"({"quantity":2,"qty":5,"subtotal":900})", "Item", 2, 450, 900, 0},
        ItemCase{"price_without_quantity", R"({"price":250})", "Item", 1, 250, 250, 0},
        ItemCase{"no_price_below_one", R"({"quantity":0,"subtotal":500})", "Item", 0, 0, 500, 0},
        ItemCase{"subtotal_wins_when_positive", R"({"quantity":2,"price":100,"subtotal":150})", "Item", 2, 100, 150, 0},
        ItemCase{"subtotal_digit_text", R"({"subtotal":"900"})", nullptr, 0, 0, 0, 0},
        ItemCase{"price_digit_text", R"({"price":"250"})", nullptr, 0, 0, 0, 0},
        ItemCase{"refunded_real_truncated", R"({"quantity":3,"refunded_qty":1.9})", "Item", 3, 0, 0, 1},
        ItemCase{"refunded_digit_text", R"({"refunded_qty":"1"})", nullptr, 0, 0, 0, 0},
        ItemCase{"name_number", R"({"name":5})", nullptr, 0, 0, 0, 0},
        ItemCase{"comment_number", R"({"comment":5})", nullptr, 0, 0, 0, 0}),
    test::paramCaseName<ItemCase>);

} // namespace

TEST(ReceiptItemPayload, TakesOptionTextsAndNamedOptionsOnly)
{
    const ReceiptItemPayload item = ReceiptItemPayload::fromJson(
        Json::parse(R"({"options":["Large",{"name":"Extra cheese"},5,{"price":50},{"name":7},null]})"));
    // An option's numeric name is turned into text, unlike the item's own name, where a number
    // fails the read. The bare 5, the null and the object without a name are dropped, and the rest
    // keep their order.
    EXPECT_EQ(item.options,
              QStringList({QStringLiteral("Large"), QStringLiteral("Extra cheese"), QStringLiteral("7")}));
    // A single text in place of the list gives no options, not a list of one.
    EXPECT_TRUE(ReceiptItemPayload::fromJson(Json::parse(R"({"options":"Large"})")).options.isEmpty());
}

TEST(ReceiptItemPayload, StoredLineTotalIsQuantityTimesPriceUnrounded)
{
    OrderItemDetail line;
    line.name = QStringLiteral("Chai");
    line.quantity = 3;
    line.price = 33.335;
    line.refundedQty = 1;
    line.comment = QStringLiteral("No sugar");
    line.selectedOptions = {{1, 1, QStringLiteral("Large"), 20}, {2, 1, QStringLiteral("Cardamom"), 0}};
    const ReceiptItemPayload item = ReceiptItemPayload::fromOrderItemDetail(line);
    // The exact product is 100.005, which rounding to two decimals would visibly change. Neither
    // the 20 held by the first option nor the refunded quantity of 1 alters the total.
    EXPECT_DOUBLE_EQ(item.lineTotal, 3 * 33.335);
    EXPECT_EQ(item.options, QStringList({QStringLiteral("Large"), QStringLiteral("Cardamom")}));
    EXPECT_EQ(item.comment, QStringLiteral("No sugar"));
    EXPECT_EQ(item.refundedQuantity, 1);
}
