/*
 * Builds the refund's JSON body; the prepared item rows go in unchanged.
 */
#include "core/models/order_refund_payload.h"

#include "core/utils/json_read.h"

Json OrderRefundPayload::toJson() const
{
    Json json;
    json["items"] = items;
    json["reason_note"] = reasonNote;
    json["reason_code"] = reasonCode;
    json["pin"] = pin;
    return json;
}
