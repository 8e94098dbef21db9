#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// A discount keyed in by the cashier or authorised by a manager.
struct AppliedManualDiscount {
    QString discountType = QStringLiteral("fixed"); // "percentage" of the subtotal; anything else flat
    double valueEntered = 0;                        // the percentage or the amount as entered
    std::optional<QString> reasonCode;
    std::optional<qint64> authorizerId; // staff id of the authorising manager
    std::optional<QString> authorizerName;

    static AppliedManualDiscount fromJson(const Json& json);
    // The optional keys are written only when present.
    Json toJson() const;

    bool operator==(const AppliedManualDiscount&) const = default;
};
