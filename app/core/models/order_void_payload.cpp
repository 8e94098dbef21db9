/*
 * Builds the void's JSON body from the reason, restock choice and PIN.
 */
#include "core/models/order_void_payload.h"

#include "core/utils/json_read.h"

Json OrderVoidPayload::toJson() const
{
    Json json;
    json["reason_note"] = reasonNote;
    json["reason_code"] = reasonCode;
    json["global_restock"] = globalRestock;
    json["pin"] = pin;
    return json;
}
