#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// The body of a shift close: the blind count.
struct CloseShiftPayload {
    Json denominations = Json::object(); // denomination key to counted quantity, sent unchanged
    double countedCash = 0;
    std::optional<QString> managerPin; // override for open orders, on the second attempt

    Json toJson() const;

    bool operator==(const CloseShiftPayload&) const = default;
};
