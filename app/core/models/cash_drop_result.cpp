/*
 * Reads the outcome's four fields from the top level of the JSON, without unwrapping a "data" map
 * first.
 */
#include "core/models/cash_drop_result.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

CashDropResult CashDropResult::fromJson(const Json& json)
{
    CashDropResult result;
    result.success = readBool(json, "success");
    result.message = readString(json, "message");
    result.cashDropId = readInt(json, "cash_drop_id");
    result.newExpectedCash = readDouble(json, "new_expected_cash");
    return result;
}
