/*
 * Checks the JSON form of an applied coupon by running literals through fromJson and toJson.
 * Comparing dumped text pins the key order and number format as well as the values.
 */
#include "core/models/applied_coupon.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(AppliedCoupon, WritesTheValueUnderDiscountAndValueAndRoundTrips)
{
    const AppliedCoupon coupon{QStringLiteral("SAVE10"), 12.5, QStringLiteral("F")};
    const Json json = coupon.toJson();
    EXPECT_EQ(json.dump(), R"({"code":"SAVE10","discount":12.5,"value":12.5,"type":"F"})");
    EXPECT_EQ(AppliedCoupon::fromJson(json), coupon);
    EXPECT_EQ(AppliedCoupon::fromJson(json).toJson().dump(), json.dump());
}

TEST(AppliedCoupon, ReadsAStoredOrdersCouponAndDefaultsMissingKeys)
{
    // Without a value key the amount 15 comes from discount, and the missing type becomes P.
    const AppliedCoupon stored = AppliedCoupon::fromJson(Json::parse(R"({"code":"EID","discount":15})"));
    EXPECT_EQ(stored, (AppliedCoupon{QStringLiteral("EID"), 15, QStringLiteral("P")}));

    const AppliedCoupon empty = AppliedCoupon::fromJson(Json::parse(R"({"code":null,"value":null,"type":null})"));
    EXPECT_EQ(empty, AppliedCoupon{});
}

TEST(AppliedCoupon, AValueOfAnotherKindFailsWithATypeError)
{
    // The last literal is a bare string, so input that is not an object must throw too.
    for (const char* json : {R"({"code":10})", R"({"value":"10"})", R"({"type":false})", R"("SAVE10")"}) {
        EXPECT_THROW(AppliedCoupon::fromJson(Json::parse(json)), Json::type_error) << json;
    }
}
