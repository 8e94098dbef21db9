/*
 * Converts a coupon to and from JSON, passing the struct's own type as the fallback when reading.
 * A value of 10 is written as 10 under both keys.
 */
#include "core/models/applied_coupon.h"

#include "core/utils/json_read.h"

AppliedCoupon AppliedCoupon::fromJson(const Json& json)
{
    using namespace JsonRead;
    AppliedCoupon coupon;
    coupon.code = readString(json, "code");
    coupon.value = readDouble(json, {"value", "discount"});
    coupon.type = readString(json, "type", coupon.type);
    return coupon;
}

Json AppliedCoupon::toJson() const
{
    Json json;
    json["code"] = code;
    // The order request carries the value under both names.
    json["discount"] = value;
    json["value"] = value;
    json["type"] = type;
    return json;
}
