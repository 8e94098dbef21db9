/*
 * Checks the X and Z shift reports as read from JSON. The first test reads a full closing report,
 * the second covers defaults, alternative keys and number conversion on the X report, and the last
 * runs the same bad values through both types. Order counts are lenient about reals, while ids,
 * money and flags keep to their own kinds.
 */
#include "core/models/x_report_data.h"
#include "core/models/z_report_data.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(ShiftReportData, ReadsTheClosingReport)
{
    const ZReportData report = ZReportData::fromJson(Json::parse(
        R"({"shift_id":41,"cashier_name":"Bilal Ahmed","closed_by_name":"Sana Raza",)"
        R"("closed_at":"2025-03-09T14:30:00+05:00","business_date":"2025-03-09",)"
        R"("opened_at":"2025-03-09T09:00:00+05:00",)"
        R"("opening_float":5000.0,"cash_sales":2610.0,"digital_sales":1417.5,"khata_sales":0.0,)"
        R"("tab_settlements_cash":0.0,"paid_in":0.0,"paid_out":500.0,"expected_cash":6994.0,"actual_cash":6994.0,)"
        R"("other_shifts_cash_back":116.0,)"
        R"("cash_variance":0.0,"store_name":"Karahi Corner","branch_name":"Gulberg Branch","terminal_id":1,)"
        R"("terminal_name":"Front Counter","is_offline":false,"total_orders":4,"void_orders_count":0,)"
        R"("void_orders_amount":0.0,"refund_orders_count":1,"refund_orders_amount":174.0,"discount_orders_count":0,)"
        R"("discount_orders_amount":0.0,"report_sections":[{"title":"Tenders","lines":[{"label":"Cash",)"
        R"("value":"Rs. 2,610.00","is_bold":false},{"label":"Card","value":"Rs. 1,417.50","is_bold":false}]}],)"
        R"("status":"closed"})"));
    EXPECT_EQ(report.shiftId, 41);
    EXPECT_EQ(report.closedByName, QStringLiteral("Sana Raza"));
    EXPECT_EQ(report.closedAt, QStringLiteral("2025-03-09T14:30:00+05:00"));
    EXPECT_EQ(report.expectedCash, 6994.0);
    EXPECT_EQ(report.actualCash, 6994.0);
    EXPECT_EQ(report.otherShiftsCashBack, 116.0);
    EXPECT_EQ(report.refundOrdersAmount, 174.0);
    // The terminal id is held as text, so the number 1 in the reply becomes "1".
    EXPECT_EQ(report.terminalId, QStringLiteral("1"));
    // These two assertions stop the test before at(0) could reach into a missing or empty list.
    ASSERT_TRUE(report.reportSections.has_value());
    ASSERT_EQ(report.reportSections->size(), 1);
    EXPECT_EQ(report.reportSections->at(0).lines.at(1),
              (ReportSectionLine{QStringLiteral("Card"), QStringLiteral("Rs. 1,417.50"), false}));
}

TEST(ShiftReportData, DefaultsCountsAndIds)
{
    // Missing values come in two forms: the shift id, name, date and money take plain defaults,
    // while the opening time, sections, terminal and auditor stay empty optionals that a reader
    // must check first.
    const XReportData empty = XReportData::fromJson(Json::object());
    EXPECT_EQ(empty.shiftId, 0);
    EXPECT_EQ(empty.cashierName, QStringLiteral("Cashier"));
    EXPECT_EQ(empty.businessDate, QString());
    EXPECT_FALSE(empty.openedAt.has_value());
    EXPECT_FALSE(empty.reportSections.has_value());
    EXPECT_FALSE(empty.terminalId.has_value());
    EXPECT_FALSE(empty.auditedByName.has_value());
    EXPECT_FALSE(empty.isOffline);
    EXPECT_EQ(empty.otherShiftsCashBack, 0.0);

    // Here id and user_name stand in for shift_id and cashier_name, and the terminal id is already
    // text.
    const XReportData x = XReportData::fromJson(Json::parse(
        R"({"id": 41, "user_name": "Bilal Ahmed", "audited_by_name": "Sana Raza", "terminal_id": "T-4",)"
        R"( "total_orders": 3.9, "void_orders_count": -1.5, "refund_orders_count": 2, "report_sections": [],)"
        R"( "is_offline": true})"));
    EXPECT_EQ(x.shiftId, 41);
    EXPECT_EQ(x.cashierName, QStringLiteral("Bilal Ahmed"));
    EXPECT_EQ(x.auditedByName, QStringLiteral("Sana Raza"));
    EXPECT_EQ(x.terminalId, QStringLiteral("T-4"));
    // Counts given as reals are cut toward zero: 3.9 gives 3 and -1.5 gives -1, not -2.
    EXPECT_EQ(x.totalOrders, 3);
    EXPECT_EQ(x.voidOrdersCount, -1);
    EXPECT_EQ(x.refundOrdersCount, 2);
    // An empty list that was sent is kept as a present, empty list, unlike the missing one above,
    // which has no value.
    EXPECT_EQ(x.reportSections, QList<ReportSection>());
    EXPECT_TRUE(x.isOffline);
    EXPECT_EQ(XReportData::fromJson(Json::parse(R"({"terminal_id": 4})")).terminalId, QStringLiteral("4"));
}

TEST(ShiftReportData, ValuesOfTheWrongKindFailTheReport)
{
    // Nested values are checked as strictly as top-level ones, so one numeric line value fails the
    // whole report. Text is refused for a count even though a real is accepted, and 41.0 is
    // refused for the shift id because ids are not cut to integers.
    const char* const bad[] = {
        R"({"report_sections": [{"title": "Tenders", "lines": [{"label": "Cash", "value": 2610}]}]})",
        R"({"report_sections": [{"lines": [{"is_bold": "yes"}]}]})",
        R"({"report_sections": ["Tenders"]})",
        R"({"shift_id": 41.0})",
        R"({"cash_sales": "2610"})",
        R"({"other_shifts_cash_back": "116"})",
        R"({"total_orders": "4"})",
        R"({"is_offline": 0})",
    };
    // Both types must refuse these texts, so a change to how one report reads a shared field has
    // to be made in the other as well.
    for (const char* json : bad) {
        EXPECT_THROW(XReportData::fromJson(Json::parse(json)), Json::type_error) << json;
        EXPECT_THROW(ZReportData::fromJson(Json::parse(json)), Json::type_error) << json;
    }
    EXPECT_THROW(ZReportData::fromJson(Json::parse(R"({"actual_cash": "7110"})")), Json::type_error);
}
