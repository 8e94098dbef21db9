/*
 * Reads the figures shared by the X and Z reports from one JSON object. Two tables pair a JSON key
 * with a pointer to the member it fills, one for amounts and one for counts, and fromJson walks
 * both between the shift's identity and the optional sections and names. XReportData and
 * ZReportData call it for their base part, then read their own keys from the same object.
 */
#include "core/models/shift_report_data.h"

#include "core/utils/json_read.h"

#include <utility>

using namespace JsonRead;

// A new amount needs its member and a row here, and the loop in fromJson then fills it. The
// pointers are typed to double members, so a qint64 count listed here would not compile.
static constexpr std::pair<const char*, double ShiftReportData::*> kMoney[] = {
    {"opening_float", &ShiftReportData::openingFloat},
    {"cash_sales", &ShiftReportData::cashSales},
    {"digital_sales", &ShiftReportData::digitalSales},
    {"khata_sales", &ShiftReportData::khataSales},
    {"tab_settlements_cash", &ShiftReportData::tabSettlementsCash},
    {"paid_in", &ShiftReportData::paidIn},
    {"paid_out", &ShiftReportData::paidOut},
    {"expected_cash", &ShiftReportData::expectedCash},
    {"other_shifts_cash_back", &ShiftReportData::otherShiftsCashBack},
    {"void_orders_amount", &ShiftReportData::voidOrdersAmount},
    {"refund_orders_amount", &ShiftReportData::refundOrdersAmount},
    {"discount_orders_amount", &ShiftReportData::discountOrdersAmount},
};

// Counts accept any number, truncated toward zero.
static constexpr std::pair<const char*, qint64 ShiftReportData::*> kCounts[] = {
    {"total_orders", &ShiftReportData::totalOrders},
    {"void_orders_count", &ShiftReportData::voidOrdersCount},
    {"refund_orders_count", &ShiftReportData::refundOrdersCount},
    {"discount_orders_count", &ShiftReportData::discountOrdersCount},
};

ShiftReportData ShiftReportData::fromJson(const Json& json)
{
    ShiftReportData report;
    report.shiftId = readInt(json, {"shift_id", "id"});
    // The member's own default is passed as the fallback, so that text is stated in the header
    // alone.
    report.cashierName = readString(json, {"cashier_name", "user_name"}, report.cashierName);
    report.businessDate = readString(json, "business_date");
    report.openedAt = readOptionalString(json, "opened_at");
    for (const auto& [key, member] : kMoney) {
        report.*member = readDouble(json, key);
    }
    for (const auto& [key, member] : kCounts) {
        report.*member = readWholeNumber(json, key);
    }
    // Without this test the optional would always be set; skipping the read leaves it nullopt,
    // which keeps a report without sections distinct from one with an empty list.
    if (find(json, "report_sections") != nullptr) {
        report.reportSections = readObjectList<ReportSection>(json, "report_sections", ReportSection::fromJson);
    }
    report.storeName = readOptionalString(json, "store_name");
    report.branchName = readOptionalString(json, "branch_name");
    report.terminalName = readOptionalString(json, "terminal_name");
    report.terminalId = readOptionalTextForm(json, "terminal_id");
    report.isOffline = readBool(json, "is_offline");
    return report;
}
