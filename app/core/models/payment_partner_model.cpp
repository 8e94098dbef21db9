/*
 * Reads and writes a payment partner under the same three keys; a missing name falls back to the
 * struct's default, which is passed to the reader as its fallback.
 */
#include "core/models/payment_partner_model.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

PaymentPartnerModel PaymentPartnerModel::fromJson(const Json& json)
{
    PaymentPartnerModel partner;
    partner.id = readInt(json, "id");
    partner.name = readString(json, "name", partner.name);
    partner.chargePercentage = readDouble(json, "charge_percentage");
    return partner;
}

Json PaymentPartnerModel::toJson() const
{
    Json json;
    json["id"] = id;
    json["name"] = name;
    json["charge_percentage"] = chargePercentage;
    return json;
}
