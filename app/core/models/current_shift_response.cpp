/*
 * Turns the reply about an open shift into a flag and an optional summary, both taken from the
 * same unwrapped body.
 */
#include "core/models/current_shift_response.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

CurrentShiftResponse CurrentShiftResponse::fromJson(const Json& json)
{
    const Json& body = unwrapData(json);
    CurrentShiftResponse response;
    if (const Json* shift = findObject(body, "shift")) {
        response.shift = ShiftSummary::fromJson(*shift);
    }
    // Runs after the shift is read, because its presence is the fallback for a missing flag.
    response.hasActiveShift =
        readOptionalBool(body, {"has_active_shift", "has_shift"}).value_or(response.shift.has_value());
    return response;
}
