/*
 * Checks how a chosen option is read from JSON and written back. The quantity goes out under both
 * qty and quantity, and is read from quantity first, then qty, then a default of 1. Null counts as
 * missing, while a value of another kind throws.
 */
#include "core/models/selected_option.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(SelectedOption, RoundTripsItsJsonFormWithBothQuantityKeys)
{
    const Json json =
        Json::parse(R"({"option_value_id":12,"option_name":"Size","name":"Large","price":150.5,"qty":2,"quantity":2})");
    const SelectedOption option = SelectedOption::fromJson(json);
    EXPECT_EQ(option.optionValueId, 12);
    EXPECT_EQ(option.optionName, QStringLiteral("Size"));
    EXPECT_EQ(option.name, QStringLiteral("Large"));
    EXPECT_EQ(option.price, 150.5);
    EXPECT_EQ(option.quantity, 2);
    EXPECT_EQ(option.toJson().dump(), json.dump());
}

TEST(SelectedOption, MissingOrNullKeysTakeDefaultsAndQuantityFallsBackToQty)
{
    struct Case {
        const char* json;
        qint64 quantity;
    };
    // A null quantity doesn't stop the search, so qty 3 is used; when both are set, quantity 4
    // beats qty 2.
    const Case cases[] = {
        {R"({})", 1},
        {R"({"option_value_id":null,"option_name":null,"name":null,"price":null,"quantity":null})", 1},
        {R"({"qty":2})", 2},
        {R"({"quantity":null,"qty":3})", 3},
        {R"({"quantity":4,"qty":2})", 4},
    };
    for (const Case& c : cases) {
        const SelectedOption option = SelectedOption::fromJson(Json::parse(c.json));
        EXPECT_EQ(option.quantity, c.quantity) << c.json;
        EXPECT_EQ(option.optionValueId, 0) << c.json;
        EXPECT_TRUE(option.optionName.isEmpty() && option.name.isEmpty()) << c.json;
        EXPECT_EQ(option.price, 0) << c.json;
    }
    // A whole number is accepted for the real-valued price.
    EXPECT_EQ(SelectedOption::fromJson(Json::parse(R"({"price":7})")).price, 7.0);
}

TEST(SelectedOption, AValueOfAnotherKindFailsWithATypeError)
{
    // The reverse fails: an id of 5.0 is whole but still a real, so it is refused. A list in place
    // of the record throws too.
    const char* const cases[] = {
        R"({"option_value_id":5.0})", R"({"option_value_id":"5"})", R"({"name":3})",  R"({"option_name":true})",
        R"({"price":"1.50"})",        R"({"quantity":1.5})",        R"({"qty":"2"})", R"([])",
    };
    for (const char* json : cases) {
        EXPECT_THROW(SelectedOption::fromJson(Json::parse(json)), Json::type_error) << json;
    }
}
