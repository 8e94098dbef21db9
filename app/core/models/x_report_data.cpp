/*
 * Reads an X report: the shared shift figures, then the auditor's name.
 */
#include "core/models/x_report_data.h"

#include "core/utils/json_read.h"

XReportData XReportData::fromJson(const Json& json)
{
    return XReportData{ShiftReportData::fromJson(json), JsonRead::readOptionalString(json, "audited_by_name")};
}
