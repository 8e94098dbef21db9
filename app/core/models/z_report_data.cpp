/*
 * Reads a closing report from one JSON object.
 */
#include "core/models/z_report_data.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

ZReportData ZReportData::fromJson(const Json& json)
{
    // Values are matched by position, the base first, so swapping two members of one type in the
    // header would swap their values silently.
    return ZReportData{ShiftReportData::fromJson(json), readOptionalString(json, "closed_by_name"),
                       readOptionalString(json, "closed_at"), readDouble(json, "actual_cash"),
                       readDouble(json, "cash_variance")};
}
