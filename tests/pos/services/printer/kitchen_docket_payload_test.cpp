/*
 * Checks how a kitchen docket line is read from receipt data and from a cart line, with the name,
 * quantity, option names and comment as the outcome of both.
 */
#include "pos/services/printer/models/kitchen_docket_payload.h"

#include "core/models/cart_item.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(KitchenDocketItemPayload, ReadsReceiptDataLinesStrictly)
{
    // The quantity 2.9 loses its fraction and becomes 2. Options may be plain texts or objects
    // with a name; the number 3 is neither and is dropped without an error.
    const KitchenDocketItemPayload line = KitchenDocketItemPayload::fromJson(Json::parse(
        R"({"name":"Chicken Karahi","qty":2.9,"options":["Half",{"name":"Extra spicy"},3],"comment":"Less oil"})"));
    EXPECT_EQ(line.name, QStringLiteral("Chicken Karahi"));
    EXPECT_EQ(line.quantity, 2);
    EXPECT_EQ(line.options, QStringList({QStringLiteral("Half"), QStringLiteral("Extra spicy")}));
    EXPECT_EQ(line.comment, QStringLiteral("Less oil"));

    const KitchenDocketItemPayload bare = KitchenDocketItemPayload::fromJson(Json::object());
    EXPECT_EQ(bare.name, QStringLiteral("Item"));
    EXPECT_EQ(bare.quantity, 1);

    // Unlike the stray option, these values throw, even the text "qty" of an option, though only
    // the option's name is kept.
    for (const char* json : {R"({"quantity":"2"})", R"({"name":7})", R"({"comment":false})",
                             R"({"options":[{"name":"Butter Portion","qty":"2"}]})"}) {
        EXPECT_THROW(KitchenDocketItemPayload::fromJson(Json::parse(json)), Json::type_error) << json;
    }
}

TEST(KitchenDocketItemPayload, TakesACartLinesNameQuantityOptionsAndComment)
{
    CartItem item;
    item.name = QStringLiteral("Seekh Kebab");
    item.quantity = 3;
    // Of the option's two texts the docket takes the second, "Mint chutney", and not "Sauce".
    item.selectedOptions = {{11, QStringLiteral("Sauce"), QStringLiteral("Mint chutney"), 0, 1}};
    item.comment = QStringLiteral("Well done");
    const KitchenDocketItemPayload line = KitchenDocketItemPayload::fromCartItem(item);
    EXPECT_EQ(line.name, QStringLiteral("Seekh Kebab"));
    EXPECT_EQ(line.quantity, 3);
    EXPECT_EQ(line.options, QStringList({QStringLiteral("Mint chutney")}));
    EXPECT_EQ(line.comment, QStringLiteral("Well done"));
}
