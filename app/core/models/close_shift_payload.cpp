/*
 * Writes the counted drawer as a request body, with manager_pin left out entirely when none was
 * given.
 */
#include "core/models/close_shift_payload.h"

#include "core/utils/json_read.h"

Json CloseShiftPayload::toJson() const
{
    Json json;
    json["denominations"] = denominations;
    json["counted_cash"] = countedCash;
    if (managerPin.has_value()) {
        json["manager_pin"] = *managerPin;
    }
    return json;
}
