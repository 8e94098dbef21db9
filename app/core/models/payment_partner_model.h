#pragma once

#include "core/utils/json.h"

#include <QString>

// A card terminal (payment partner) of the branch.
struct PaymentPartnerModel {
    qint64 id = 0;
    QString name = QStringLiteral("Card POS");
    double chargePercentage = 0;

    static PaymentPartnerModel fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const PaymentPartnerModel&) const = default;
};
