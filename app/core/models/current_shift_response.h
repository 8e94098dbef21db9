#pragma once

#include "core/models/shift_summary.h"
#include "core/utils/json.h"

#include <optional>

// The back end's answer to whether a shift is open on this terminal.
struct CurrentShiftResponse {
    bool hasActiveShift = false;
    std::optional<ShiftSummary> shift;

    // Reads the reply's "data" map when it has one. Without an explicit flag a
    // shift is open exactly when one is given.
    static CurrentShiftResponse fromJson(const Json& json);

    bool operator==(const CurrentShiftResponse&) const = default;
};
