#pragma once

#include "core/models/z_report_data.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>

// The outcome of a shift close, from the back end or the local shift store.
struct CloseShiftResult {
    bool success = false;
    bool requirePin = false; // refused until a manager overrides the open orders
    qint64 unsettledCount = 0;
    double unsettledTotal = 0;
    std::optional<ZReportData> zReport;
    QString message;

    static CloseShiftResult fromJson(const Json& json);

    bool operator==(const CloseShiftResult&) const = default;
};
