#pragma once

#include "core/utils/json.h"

#include <QString>

// A coupon accepted for the ticket.
struct AppliedCoupon {
    QString code;
    double value = 0;                   // percent for type "P", else an amount of money
    QString type = QStringLiteral("P"); // "P" percent of the subtotal; anything else ("F") flat

    // Reads the coupon of a stored order: the value under "value", else "discount".
    static AppliedCoupon fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const AppliedCoupon&) const = default;
};
