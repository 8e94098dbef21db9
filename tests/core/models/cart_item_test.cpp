/*
 * Checks the pricing, JSON form, copying and matching of one cart line. Most tests start from the
 * same burger line and change a few fields, so its figures recur in the expected values. The JSON
 * tests compare whole dumps, which fixes key order as well as content. The matching tests run a
 * table of selections against one stored line to decide which of them count as the same
 * customization.
 */
#include "core/models/cart_item.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The value's name is built from its id, so option(2, 30, 1) is called "Value 2" and two options
// with the same id differ only in price and quantity.
SelectedOption option(qint64 valueId, double price, qint64 quantity)
{
    return SelectedOption{valueId, QStringLiteral("Extras"), QStringLiteral("Value %1").arg(valueId), price, quantity};
}

// Base line for the tests: 250 plus 50 × 2 plus 30 × 1 gives a unit price of 380, and three of
// them cost 1140. Changing a figure here shifts those expected values.
CartItem burger()
{
    CartItem item;
    item.lineId = QStringLiteral("line-1");
    item.menuId = 42;
    item.name = QStringLiteral("Zinger Burger");
    item.price = 250;
    item.quantity = 3;
    item.selectedOptions = {option(1, 50, 2), option(2, 30, 1)};
    return item;
}

} // namespace

TEST(CartItem, PricesOptionsIntoTheUnitPriceAndTheLineTotal)
{
    const CartItem item = burger();
    EXPECT_EQ(item.unitPrice(), 380);
    EXPECT_EQ(item.totalPrice(), 1140);
    // The price key carries the unit price with options, 380, and not the base price of 250.
    EXPECT_EQ(item.toJson()["price"], 380.0);
}

TEST(CartItem, RoundsTheUnitPriceBeforeMultiplying)
{
    CartItem item;
    // 10.125 is exact in binary, so it is a true half cent and rounds up to 10.13. Twice that is
    // 20.26, whereas multiplying first would give 20.25.
    item.price = 10.125;
    item.quantity = 2;
    EXPECT_EQ(item.unitPrice(), 10.13);
    EXPECT_EQ(item.totalPrice(), 20.26);
}

TEST(CartItem, WritesTheLineOfAnOrderRequest)
{
    CartItem item = burger();
    item.selectedOptions = {option(1, 50, 2)};
    // With only the first option the price is 250 + 50 × 2 = 350. The item id goes out under both
    // menu_id and id, the option quantity under both qty and quantity, and absent optional fields
    // are written as null instead of being left out.
    EXPECT_EQ(item.toJson().dump(),
              R"({"line_id":"line-1","menu_id":42,"id":42,"name":"Zinger Burger","price":350.0,"quantity":3,)"
              R"("comment":null,"is_fired":false,"order_batch_id":null,"batch_number":null,"is_custom":false,)"
              R"("selected_options":[{"option_value_id":1,"option_name":"Extras","name":"Value 1","price":50.0,)"
              R"("qty":2,"quantity":2}]})");
}

TEST(CartItem, RoundTripsItsJsonForm)
{
    CartItem fired = burger();
    fired.comment = QStringLiteral("No onions");
    fired.isFired = true;
    fired.orderBatchId = 57;
    fired.batchNumber = 2;
    CartItem custom;
    custom.lineId = QStringLiteral("custom-1");
    custom.name = QStringLiteral("Open item");
    custom.price = 99.99;
    custom.isCustom = true;

    // The burger is written with price 380, options included, so reading has to take the 130 for
    // options back out to reach the base price of 250. If it did not, the second dump would show
    // 510.
    for (const CartItem& item : {burger(), fired, custom}) {
        const Json json = item.toJson();
        const CartItem read = CartItem::fromJson(json);
        EXPECT_EQ(read, item) << json.dump();
        EXPECT_EQ(read.toJson().dump(), json.dump());
    }
}

TEST(CartItem, FromJsonDefaultsMissingOrNullKeysAndRejectsOtherKinds)
{
    const CartItem empty = CartItem::fromJson(
        Json::parse(R"({"line_id":null,"menu_id":null,"quantity":null,"comment":null,"order_batch_id":null,)"
                    R"("selected_options":null})"));
    EXPECT_EQ(empty, CartItem{});
    EXPECT_EQ(CartItem::fromJson(Json::object()), CartItem{});
    // The id key stands in when menu_id is missing.
    EXPECT_EQ(CartItem::fromJson(Json::parse(R"({"id":9})")).menuId, 9);

    // Kinds are checked strictly: 1 is no boolean, the whole number 1.0 is no integer, and an
    // empty object is no empty list of options.
    for (const char* json :
         {R"({"quantity":"2"})", R"({"menu_id":4.5})", R"({"is_fired":1})", R"({"selected_options":{}})",
          R"({"selected_options":[3]})", R"({"comment":5})", R"({"batch_number":1.0})"}) {
        EXPECT_THROW(CartItem::fromJson(Json::parse(json)), Json::type_error) << json;
    }
}

TEST(CartItem, CopyWithReplacesOnlyTheGivenFields)
{
    const CartItem item = burger();
    // Designated initializers must follow the declaration order of the fields, so keep this order
    // when adding one.
    const CartItem fired = item.copyWith({.isFired = true, .orderBatchId = 57, .batchNumber = 1});
    EXPECT_TRUE(fired.isFired);
    EXPECT_EQ(fired.orderBatchId, 57);
    EXPECT_EQ(fired.batchNumber, 1);
    EXPECT_EQ(fired.quantity, 3);
    EXPECT_EQ(fired.selectedOptions, item.selectedOptions);

    // Copying the copy shows that a field set earlier, batch id 57, survives a later change to
    // something else.
    const CartItem more = fired.copyWith({.quantity = 5});
    EXPECT_EQ(more.quantity, 5);
    EXPECT_EQ(more.orderBatchId, 57);
    EXPECT_EQ(more.copyWith({}), more);
}

namespace {

// One selection to hold against the line from lineToMatch, with the answer expected from
// matchesCustomization.
struct MatchCase {
    const char* name;
    qint64 menuId;
    QList<SelectedOption> options;
    std::optional<QString> instructions;
    bool matches;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const MatchCase& c, std::ostream* out)
{
    *out << '"' << c.name << '"';
}

class CartItemMatchTest : public ::testing::TestWithParam<MatchCase> { };

// Line 42 with comment " No onions " and options value 1 ×1, value 2 ×1.
CartItem lineToMatch()
{
    CartItem item = burger();
    // The stored comment has blanks as well, so matching "No onions" needs trimming on the line's
    // side, and the tabbed case needs it on the caller's side.
    item.comment = QStringLiteral(" No onions ");
    item.selectedOptions = {option(1, 50, 1), option(2, 30, 1)};
    return item;
}

} // namespace

TEST_P(CartItemMatchTest, MatchesTheSameSelectionOnly)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(lineToMatch().matchesCustomization(c.menuId, c.options, c.instructions), c.matches) << c.name;
}

// The case with value 1 given twice has the same number of options as the line and no unknown id,
// so comparing counts and looking up each given id would wrongly accept it. The case names become
// test names, which must be unique and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Selections, CartItemMatchTest,
    ::testing::Values(
        MatchCase{"Same", 42, {option(1, 50, 1), option(2, 30, 1)}, QStringLiteral("No onions"), true},
        MatchCase{"OptionsInAnotherOrder", 42, {option(2, 30, 1), option(1, 50, 1)}, QStringLiteral("No onions"), true},
        MatchCase{"PricesAreNotCompared", 42, {option(1, 0, 1), option(2, 0, 1)}, QStringLiteral("No onions"), true},
        MatchCase{
            "BlanksAroundTheComment", 42, {option(1, 50, 1), option(2, 30, 1)}, QStringLiteral("\tNo onions  "), true},
        MatchCase{"CommentInAnotherCase", 42, {option(1, 50, 1), option(2, 30, 1)}, QStringLiteral("no onions"), false},
        MatchCase{"AnotherMenuItem", 43, {option(1, 50, 1), option(2, 30, 1)}, QStringLiteral("No onions"), false},
        MatchCase{"OneOptionFewer", 42, {option(1, 50, 1)}, QStringLiteral("No onions"), false},
        MatchCase{
            "SameIdsOneChosenTwice", 42, {option(1, 50, 1), option(1, 50, 1)}, QStringLiteral("No onions"), false},
        MatchCase{
            "AnotherQuantityOfAValue", 42, {option(1, 50, 2), option(2, 30, 1)}, QStringLiteral("No onions"), false}),
    [](const ::testing::TestParamInfo<MatchCase>& param) { return std::string(param.param.name); });

TEST(CartItem, AbsentAndEmptyInstructionsMatchAndACustomLineNeverMatches)
{
    CartItem plain = burger();
    EXPECT_TRUE(plain.matchesCustomization(42, plain.selectedOptions, QString()));
    plain.comment = QString();
    EXPECT_TRUE(plain.matchesCustomization(42, plain.selectedOptions, std::nullopt));

    CartItem custom = plain;
    // Item, options and comment all still match here, so the custom flag alone causes the refusal.
    custom.isCustom = true;
    EXPECT_FALSE(custom.matchesCustomization(42, custom.selectedOptions, std::nullopt));
}
