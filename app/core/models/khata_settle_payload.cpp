/*
 * Builds the request body of a settlement; the first four members are always written, even a zero
 * tax rate or an empty tax mode.
 */
#include "core/models/khata_settle_payload.h"

#include "core/utils/json_read.h"

Json KhataSettlePayload::toJson() const
{
    Json json;
    json["amount"] = amount;
    json["payment_method"] = paymentMethod;
    json["tax_rate"] = taxRate;
    json["tax_mode"] = taxMode;
    if (paymentPartnerId.has_value()) {
        json["payment_partner_id"] = *paymentPartnerId;
    }
    if (!notes.isEmpty()) {
        json["notes"] = notes;
    }
    return json;
}
