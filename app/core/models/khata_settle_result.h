#pragma once

#include "core/utils/json.h"

#include <QtGlobal>

// The outcome of a house-credit settlement, online or queued offline.
struct KhataSettleResult {
    qint64 transactionId = 0;
    double amountCollected = 0; // taken from the customer
    double baseSettled = 0;     // part of the debt cleared
    double taxAmount = 0;
    double newBalance = 0; // still owed afterwards
    bool isOffline = false;

    // Reads the reply's "data" map when it has one; other members are not kept.
    static KhataSettleResult fromJson(const Json& json);

    bool operator==(const KhataSettleResult&) const = default;
};
