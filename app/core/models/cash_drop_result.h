#pragma once

#include "core/utils/json.h"

#include <QString>

// The outcome of a cash drop, from the back end or the local shift store.
struct CashDropResult {
    bool success = false;
    QString message;
    qint64 cashDropId = 0;
    double newExpectedCash = 0;

    static CashDropResult fromJson(const Json& json);

    bool operator==(const CashDropResult&) const = default;
};
