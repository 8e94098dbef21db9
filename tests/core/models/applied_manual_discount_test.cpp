/*
 * Checks how a manual discount is written to JSON and read back, with the optional reason and
 * authorizer keys left out when absent. Reading is lenient about missing or null keys, which take
 * defaults, but strict about a value of the wrong kind, which throws.
 */
#include "core/models/applied_manual_discount.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(AppliedManualDiscount, WritesOptionalKeysOnlyWhenPresentAndRoundTrips)
{
    struct Case {
        AppliedManualDiscount discount;
        const char* json;
    };
    // The entered value is a double, so 200 dumps as 200.0, while the authorizer id stays an
    // integer. The third case sets an id without a name, which shows that each optional key is
    // decided on its own.
    const Case cases[] = {
        {{QStringLiteral("fixed"), 200, std::nullopt, std::nullopt, std::nullopt},
         R"({"discount_type":"fixed","value_entered":200.0})"},
        {{QStringLiteral("percentage"), 12.5, QStringLiteral("pos_cashier_discount"), 7, QStringLiteral("Amina")},
         R"({"discount_type":"percentage","value_entered":12.5,"reason_code":"pos_cashier_discount",)"
         R"("authorizer_id":7,"authorizer_name":"Amina"})"},
        {{QStringLiteral("fixed"), 50, std::nullopt, 3, std::nullopt},
         R"({"discount_type":"fixed","value_entered":50.0,"authorizer_id":3})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.discount.toJson().dump(), c.json);
        const AppliedManualDiscount read = AppliedManualDiscount::fromJson(Json::parse(c.json));
        EXPECT_EQ(read, c.discount) << c.json;
        EXPECT_EQ(read.toJson().dump(), c.json);
    }
}

TEST(AppliedManualDiscount, MissingOrNullKeysTakeDefaults)
{
    const AppliedManualDiscount discount = AppliedManualDiscount::fromJson(
        Json::parse(R"({"discount_type":null,"value_entered":null,"reason_code":null,"authorizer_id":null})"));
    EXPECT_EQ(discount.discountType, QStringLiteral("fixed"));
    EXPECT_EQ(discount.valueEntered, 0);
    EXPECT_EQ(discount, AppliedManualDiscount{});
    EXPECT_EQ(AppliedManualDiscount::fromJson(Json::object()), AppliedManualDiscount{});
}

TEST(AppliedManualDiscount, AValueOfAnotherKindFailsWithATypeError)
{
    // 7.5 must throw rather than be cut down to 7.
    for (const char* json : {R"({"discount_type":1})", R"({"value_entered":"5"})", R"({"authorizer_id":7.5})",
                             R"({"authorizer_name":7})", R"({"reason_code":[]})"}) {
        EXPECT_THROW(AppliedManualDiscount::fromJson(Json::parse(json)), Json::type_error) << json;
    }
}
