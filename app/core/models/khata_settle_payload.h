#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// The body of a house-credit settlement.
struct KhataSettlePayload {
    double amount = 0; // the debt cleared, before tax
    QString paymentMethod;
    double taxRate = 0; // percent, 0 when none
    QString taxMode;    // "inclusive" or "exclusive"
    std::optional<qint64> paymentPartnerId;
    QString notes;

    // payment_partner_id only when chosen; notes only when not empty.
    Json toJson() const;

    bool operator==(const KhataSettlePayload&) const = default;
};
