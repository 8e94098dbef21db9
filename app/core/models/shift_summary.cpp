/*
 * Converts a till shift between JSON and ShiftSummary. The drawer amounts go through one table of
 * keys and member pointers that serves both directions, while the other fields are handled line by
 * line, so a new one needs its own line in each method that should carry it. localRowId and
 * cashRefundedForOtherShifts keep their defaults here, so code that reads a shift from the local
 * store has to set them itself.
 */
#include "core/models/shift_summary.h"

#include "core/utils/json_read.h"

#include <utility>

using namespace JsonRead;

// The drawer figures, read and written side by side in this order.
static constexpr std::pair<const char*, double ShiftSummary::*> kDrawerFigures[] = {
    {"opening_float", &ShiftSummary::openingFloat},
    {"cash_sales", &ShiftSummary::cashSales},
    {"digital_sales", &ShiftSummary::digitalSales},
    {"khata_sales", &ShiftSummary::khataSales},
    {"tab_settlements_cash", &ShiftSummary::tabSettlementsCash},
    {"paid_in", &ShiftSummary::paidIn},
    {"paid_out", &ShiftSummary::paidOut},
    {"expected_cash", &ShiftSummary::expectedCash},
};

ShiftSummary ShiftSummary::fromJson(const Json& json)
{
    ShiftSummary shift;
    shift.id = readInt(json, {"id", "shift_id"});
    // "id" stands in for the server's id, so {"id": 42} alone gives 42 for both id and
    // serverShiftId.
    shift.serverShiftId = readOptionalInt(json, {"server_shift_id", "id"});
    shift.shiftUuid = readOptionalString(json, "shift_uuid");
    shift.userId = readInt(json, "user_id", shift.userId);
    // The two names stand in for each other: with only "cashier_name" present, both fields get
    // that text, and the member defaults apply when neither key is there.
    shift.userName = readString(json, {"user_name", "cashier_name"}, shift.userName);
    shift.cashierName = readString(json, {"cashier_name", "user_name"}, shift.cashierName);
    shift.locationId = readInt(json, "location_id", shift.locationId);
    shift.terminalId = readOptionalInt(json, "terminal_id");
    shift.status = readString(json, "status", shift.status);
    for (const auto& [key, member] : kDrawerFigures) {
        shift.*member = readDouble(json, key);
    }
    shift.unsettledCount = readInt(json, "unsettled_count");
    shift.unsettledTotal = readDouble(json, "unsettled_total");
    shift.totalOrdersCount = readInt(json, "total_orders_count");
    shift.settledOrdersCount = readInt(json, "settled_orders_count");
    shift.businessDate = readString(json, "business_date");
    shift.openedAt = readString(json, "opened_at");
    shift.elapsedDuration = readOptionalString(json, "elapsed_duration");
    return shift;
}

Json ShiftSummary::toJson() const
{
    Json json;
    json["id"] = id;
    json["user_id"] = userId;
    json["user_name"] = userName;
    json["cashier_name"] = cashierName;
    json["location_id"] = locationId;
    json["terminal_id"] = terminalId;
    json["status"] = status;
    // Walking the same table as fromJson keeps the keys written here equal to those read there.
    for (const auto& [key, member] : kDrawerFigures) {
        json[key] = this->*member;
    }
    json["unsettled_count"] = unsettledCount;
    json["unsettled_total"] = unsettledTotal;
    json["business_date"] = businessDate;
    json["opened_at"] = openedAt;
    json["elapsed_duration"] = elapsedDuration;
    json["shift_uuid"] = shiftUuid;
    return json;
}
