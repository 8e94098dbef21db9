#pragma once

#include "core/models/shift_report_data.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>

// The closing report; its "status" key is not kept.
struct ZReportData : ShiftReportData {
    std::optional<QString> closedByName;
    std::optional<QString> closedAt;
    double actualCash = 0;   // the counted cash
    double cashVariance = 0; // counted minus expected

    static ZReportData fromJson(const Json& json);

    bool operator==(const ZReportData&) const = default;
};
