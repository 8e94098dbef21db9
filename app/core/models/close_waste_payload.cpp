/*
 * Writes both fields into the request body, even when they are empty.
 */
#include "core/models/close_waste_payload.h"

#include "core/utils/json_read.h"

Json CloseWastePayload::toJson() const
{
    Json json;
    json["reason_note"] = reasonNote;
    json["manager_pin"] = managerPin;
    return json;
}
