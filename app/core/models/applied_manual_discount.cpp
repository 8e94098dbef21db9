/*
 * Converts a manual discount to and from JSON. Reading starts from a default-built struct and
 * passes its type as the fallback, so that default is set only in the header.
 */
#include "core/models/applied_manual_discount.h"

#include "core/utils/json_read.h"

AppliedManualDiscount AppliedManualDiscount::fromJson(const Json& json)
{
    using namespace JsonRead;
    AppliedManualDiscount discount;
    discount.discountType = readString(json, "discount_type", discount.discountType);
    discount.valueEntered = readDouble(json, "value_entered");
    discount.reasonCode = readOptionalString(json, "reason_code");
    discount.authorizerId = readOptionalInt(json, "authorizer_id");
    discount.authorizerName = readOptionalString(json, "authorizer_name");
    return discount;
}

Json AppliedManualDiscount::toJson() const
{
    Json json;
    json["discount_type"] = discountType;
    json["value_entered"] = valueEntered;
    // Tests presence, not content: a reason code that is present but empty is still written.
    if (reasonCode) {
        json["reason_code"] = *reasonCode;
    }
    if (authorizerId) {
        json["authorizer_id"] = *authorizerId;
    }
    if (authorizerName) {
        json["authorizer_name"] = *authorizerName;
    }
    return json;
}
