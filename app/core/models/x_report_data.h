/*
 * Adds the auditor's name to the figures both shift reports share.
 */
#pragma once

#include "core/models/shift_report_data.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>

// The mid-shift report.
struct XReportData : ShiftReportData {
    std::optional<QString> auditedByName;

    static XReportData fromJson(const Json& json);

    // The defaulted comparison covers the ShiftReportData base too.
    bool operator==(const XReportData&) const = default;
};
