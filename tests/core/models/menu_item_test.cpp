/*
 * Checks the catalogue records: menu items with their option groups and values, categories, and
 * the response that holds them. Three item literals serve as shared samples, used for exact round
 * trips and spliced into a response body. The remaining cases pin alternative keys, defaults, the
 * sort order and the rules for option groups. Literals have to stay in the exact form the writer
 * produces, because the round trips compare text.
 */
#include "core/models/catalog_response.h"
#include "core/models/menu_item.h"

#include "record_json.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Items of the seed catalogue, covering every option display type.
constexpr const char* kKarahi =
    R"({"id":101,"name":"Chicken Karahi","description":"Wok-cooked chicken in tomato and green chilli",)"
    R"("price":1450.0,"sku":"KAR-CHK","priority":1,"category_ids":[1],"is_available":true,"is_tracked":false,)"
    R"("stock_qty":0.0,"thumb":null,"options":[{"menu_option_id":201,"option_id":11,"option_name":"Size",)"
    R"("display_type":"radio","is_required":true,"min_selected":1,"max_selected":1,"values":[)"
    R"({"option_value_id":1001,"name":"Half","price":0.0,"is_default":true},{"option_value_id":1002,"name":"Full",)"
    R"("price":1300.0,"is_default":false}]}]})";

// This sample has two categories, a thumb address, tracked stock and no options, so it also stands
// for an item without modifiers.
constexpr const char* kTikka =
    R"({"id":202,"name":"Chicken Tikka","description":"Quarter leg, charcoal grilled","price":650.0,)"
    R"("sku":"BBQ-TKA","priority":2,"category_ids":[2,5],"is_available":true,"is_tracked":true,"stock_qty":4.0,)"
    R"("thumb":"https://cdn.example.test/tikka.png","options":[]})";

// This sample is unavailable and has an empty description; the copy test relies on it starting out
// unavailable.
constexpr const char* kNaan =
    R"({"id":301,"name":"Garlic Naan","description":"","price":150.0,"sku":"BRD-GNN","priority":1,)"
    R"("category_ids":[3],"is_available":false,"is_tracked":false,"stock_qty":0.0,"thumb":null,"options":[)"
    R"({"menu_option_id":205,"option_id":14,"option_name":"Extra Butter","display_type":"quantity",)"
    R"("is_required":false,"min_selected":0,"max_selected":3,"values":[{"option_value_id":3001,)"
    R"("name":"Butter Portion","price":30.0,"is_default":false}]}]})";

// Sets just the two fields that ordering looks at; the others keep their defaults.
MenuItem item(qint64 priority, const char* name)
{
    MenuItem menuItem;
    menuItem.priority = priority;
    menuItem.name = QString::fromUtf8(name);
    return menuItem;
}

} // namespace

TEST(MenuItem, RoundTripsCatalogueItems)
{
    // A null thumb has to be written as null and an empty options list as [], since dropping
    // either key would change the text.
    for (const char* text : {kKarahi, kTikka, kNaan}) {
        EXPECT_EQ(test::roundTrip<MenuItem>(text), text);
    }
    EXPECT_EQ(test::roundTrip<CategoryModel>(R"({"id":1,"name":"Karahi & Handi","slug":"karahi-handi","priority":1})"),
              R"({"id":1,"name":"Karahi & Handi","slug":"karahi-handi","priority":1})");
}

TEST(MenuItem, EmptyObjectGivesTheItemDefaults)
{
    // The defaults are checked through the written text, which pins every key and its order at
    // once. A missing is_available means the item can be sold.
    EXPECT_EQ(MenuItem::fromJson(Json::object()).toJson().dump(),
              R"({"id":0,"name":"Item","description":"","price":0.0,"sku":"","priority":0,"category_ids":[],)"
              R"("is_available":true,"is_tracked":false,"stock_qty":0.0,"thumb":null,"options":[]})");
    EXPECT_EQ(MenuOption::fromJson(Json::object()).toJson().dump(),
              R"({"menu_option_id":0,"option_id":0,"option_name":"Option","display_type":"radio",)"
              R"("is_required":false,"min_selected":0,"max_selected":0,"values":[]})");
}

TEST(MenuItem, AlternativeKeysAreWrittenUnderTheMainOnes)
{
    // The alternative keys are read but never written back, so the output below uses id, name,
    // priority and thumb. Real category ids are cut towards zero: 4.7 gives 4 and -2.5 gives -2,
    // where rounding down would give -3.
    const MenuItem legacy = MenuItem::fromJson(Json::parse(
        R"({"menu_id": 77, "menu_name": "Lassi", "menu_priority": 9, "thumb_url": "https://cdn.example.test/l.png",)"
        R"( "category_ids": [3, 4.7, -2.5], "price": 180})"));
    EXPECT_EQ(legacy.id, 77);
    EXPECT_EQ(legacy.name, QStringLiteral("Lassi"));
    EXPECT_EQ(legacy.priority, 9);
    EXPECT_EQ(legacy.thumb, QStringLiteral("https://cdn.example.test/l.png"));
    EXPECT_EQ(legacy.categoryIds, (QList<qint64>{3, 4, -2}));
    EXPECT_EQ(legacy.toJson().dump(),
              R"({"id":77,"name":"Lassi","description":"","price":180.0,"sku":"","priority":9,)"
              R"("category_ids":[3,4,-2],"is_available":true,"is_tracked":false,"stock_qty":0.0,)"
              R"("thumb":"https://cdn.example.test/l.png","options":[]})");
    // Option values and categories each accept a second id key as well.
    EXPECT_EQ(MenuOptionValue::fromJson(Json::parse(R"({"id": 55})")).optionValueId, 55);
    EXPECT_EQ(CategoryModel::fromJson(Json::parse(R"({"category_id": 4})")).id, 4);
}

TEST(MenuItem, IdsMustBeIntegers)
{
    // Cutting reals applies to the category_ids list alone; the item's own id must be an integer,
    // and text is refused in both. The last line shows that a wrong price deep inside an option
    // value makes the whole item fail.
    EXPECT_THROW(MenuItem::fromJson(Json::parse(R"({"id": 5.0})")), Json::type_error);
    EXPECT_THROW(MenuItem::fromJson(Json::parse(R"({"id": "5"})")), Json::type_error);
    EXPECT_THROW(MenuItem::fromJson(Json::parse(R"({"category_ids": ["3"]})")), Json::type_error);
    EXPECT_THROW(MenuItem::fromJson(Json::parse(R"({"options": [{"values": [{"price": "30"}]}]})")), Json::type_error);
}

TEST(MenuItem, RequiredGroupsNeedAtLeastOneChoice)
{
    struct Case {
        const char* json;
        qint64 minSelected;
    };
    // Being required raises a minimum of 0 to 1 but does not lower a higher one, so 2 stays 2. A
    // group that is not required keeps what it was given, even 3.
    const Case cases[] = {
        {R"({"is_required": true, "min_selected": 0})", 1},
        {R"({"is_required": true})", 1},
        {R"({"is_required": true, "min_selected": 2})", 2},
        {R"({"is_required": false, "min_selected": 0})", 0},
        {R"({"min_selected": 3})", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuOption::fromJson(Json::parse(c.json)).minSelected, c.minSelected) << c.json;
    }
}

TEST(MenuItem, DisplayTypesIgnoreLetterCase)
{
    struct Case {
        const char* type;
        bool single, checkbox, quantity;
    };
    // "radio" and "select" both mean a single choice. An unknown type such as "multi" answers
    // false to all three questions, so callers cannot assume that one of them holds.
    const Case cases[] = {
        {"Radio", true, false, false},    {"SELECT", true, false, false}, {"checkbox", false, true, false},
        {"Quantity", false, false, true}, {"multi", false, false, false},
    };
    for (const Case& c : cases) {
        MenuOption option;
        option.displayType = QString::fromUtf8(c.type);
        EXPECT_EQ(option.isSingleSelect(), c.single) << c.type;
        EXPECT_EQ(option.isCheckbox(), c.checkbox) << c.type;
        EXPECT_EQ(option.isQuantity(), c.quantity) << c.type;
    }
}

TEST(MenuItem, SortsByPriorityThenLowerCasedName)
{
    // The items start out in reverse of the expected order. Lower-casing matters for the first
    // two: by raw character codes "B" (66) would come before "a" (97).
    QList<MenuItem> items{item(2, "b"), item(1, "B"), item(1, "a")};
    // std::sort needs a strict ordering, so equal items must give false; hence the comparison with
    // < 0 and not <= 0.
    std::sort(items.begin(), items.end(),
              [](const MenuItem& left, const MenuItem& right) { return left.compareToPriority(right) < 0; });
    EXPECT_EQ(items[0].name, QStringLiteral("a"));
    EXPECT_EQ(items[1].name, QStringLiteral("B"));
    EXPECT_EQ(items[2].name, QStringLiteral("b"));

    // Names that differ only in case compare as equal, so std::sort may leave such items in either
    // order.
    EXPECT_EQ(item(1, "Apple").compareToPriority(item(1, "apple")), 0);
    EXPECT_GT(item(1, "Nan").compareToPriority(item(1, "naan")), 0);    // third letters: 'n' after 'a'
    EXPECT_LT(item(1, "tea").compareToPriority(item(1, "Tea Pot")), 0); // a prefix comes first
    // Priority decides before the name is looked at, and negative priorities come first.
    EXPECT_LT(item(-5, "zz").compareToPriority(item(0, "aa")), 0);
    // Categories follow the same rule: both have priority 4, so the names decide.
    CategoryModel drinks{4, QStringLiteral("Drinks"), QStringLiteral("drinks"), 4};
    CategoryModel bbq{2, QStringLiteral("BBQ"), QStringLiteral("bbq"), 4};
    EXPECT_GT(drinks.compareToPriority(bbq), 0);
}

TEST(MenuItem, CopyWithChangesOnlyAvailability)
{
    const MenuItem naan = MenuItem::fromJson(Json::parse(kNaan));
    const MenuItem backOnSale = naan.copyWith(true);
    EXPECT_TRUE(backOnSale.isAvailable);
    EXPECT_FALSE(naan.isAvailable);
    // Comparing with a hand-changed copy of the whole record shows that no other field moved.
    MenuItem expected = naan;
    expected.isAvailable = true;
    EXPECT_EQ(backOnSale, expected);
    // An item has modifiers when its options list is not empty: the naan has one group, the tikka
    // none.
    EXPECT_TRUE(naan.hasModifiers());
    EXPECT_FALSE(MenuItem::fromJson(Json::parse(kTikka)).hasModifiers());
}

TEST(CatalogResponse, ReadsFromDataOrTheTopLevel)
{
    // The same body text is used wrapped in "data" and bare, so any difference between the two
    // results can only come from the wrapper.
    const std::string body = std::string(R"({"categories":[{"id":1,"name":"Karahi & Handi","slug":"karahi-handi",)")
        + R"("priority":1}],"menus":[)" + kKarahi + "," + kTikka + "]}";
    const CatalogResponse wrapped = CatalogResponse::fromJson(Json::parse(R"({"success":true,"data":)" + body + "}"));
    const CatalogResponse bare = CatalogResponse::fromJson(Json::parse(body));
    EXPECT_EQ(wrapped, bare);
    ASSERT_EQ(bare.menus.size(), 2);
    EXPECT_EQ(bare.categories[0].name, QStringLiteral("Karahi & Handi"));
    EXPECT_EQ(bare.menus[1].stockQty, 4.0);

    // A "data" value that is a list is passed over, and the lists beside it at the top level are
    // read.
    Json listData = Json::parse(body);
    listData["data"] = Json::array({1, 2});
    EXPECT_EQ(CatalogResponse::fromJson(listData), bare);
    EXPECT_TRUE(CatalogResponse::fromJson(Json::object()).menus.isEmpty());
}
