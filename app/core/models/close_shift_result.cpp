/*
 * Reads the outcome of a shift close, leaving the nested report to ZReportData.
 */
#include "core/models/close_shift_result.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

CloseShiftResult CloseShiftResult::fromJson(const Json& json)
{
    CloseShiftResult result;
    result.success = readBool(json, "success");
    result.requirePin = readBool(json, "require_pin");
    result.unsettledCount = readInt(json, "unsettled_count");
    result.unsettledTotal = readDouble(json, "unsettled_total");
    // Without a "z_report" object the field stays absent, which tells "no report" apart from a
    // report full of zeros.
    if (const Json* report = findObject(json, "z_report")) {
        result.zReport = ZReportData::fromJson(*report);
    }
    result.message = readString(json, "message");
    return result;
}
