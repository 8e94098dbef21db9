/*
 * Checks how till figures become the text of a slip. The first two tests need no fixture: they
 * cover the status read from a variance, and a slip's own meta lines and sections rule. The others
 * turn a report into a slip with forXReport or forZReport and compare its rows, heading and
 * footer; they use the terminal configuration and preferences of the session fixture, from which
 * the heading is filled where the report has no names.
 */
#include "pos/presentation/screens/shift/till_report_slip.h"

#include "core/config/terminal_config_service.h"
#include "pos/providers/session_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

using Status = ReconciliationStatus;

// Builds a report whose figures agree: 5000 float + 2610 cash sales - 500 paid out = 7110
// expected. The counted cash follows the variance, so -25 gives 7085 counted. Fields not set here
// keep their defaults, which is why the occasional rows are absent unless a test sets their
// amounts.
ZReportData zReport(double variance)
{
    ZReportData report;
    report.shiftId = 41;
    report.cashierName = QStringLiteral("Bilal Ahmed");
    report.closedByName = QStringLiteral("Sana Raza");
    report.businessDate = QStringLiteral("2025-03-09");
    report.openingFloat = 5000;
    report.cashSales = 2610;
    report.paidOut = 500;
    report.expectedCash = 7110;
    report.actualCash = 7110 + variance;
    report.cashVariance = variance;
    return report;
}

// Keeps the rows' order and any duplicates, so comparing the whole list also pins where each row
// stands.
QStringList labelsOf(const ThermalSlip& slip)
{
    QStringList labels;
    for (const ThermalSlipRow& row : slip.rows) {
        labels.append(row.label);
    }
    return labels;
}

// Joins each line as "label: value"; a line with an empty value therefore ends in a space, as in
// "Generated At: ".
QStringList metaOf(const ThermalSlip& slip)
{
    QStringList lines;
    for (const ThermalSlipMetaLine& line : slip.metaLines()) {
        lines.append(line.label + QStringLiteral(": ") + line.value);
    }
    return lines;
}

} // namespace

TEST(TillReportStatus, TheScreenReadsAVarianceBelowACentAsBalanced)
{
    // The limit itself belongs to the discrepancy: 0.009 is still balanced, while 0.01 is an
    // overage and -0.01 a shortage. A shortage carries a minus before the currency and an overage
    // no sign.
    const struct {
        double variance;
        Status status;
        const char* text;
    } cases[] = {
        {0, Status::perfect, "STATUS: ✅ PERFECT RECONCILIATION"},
        {0.009, Status::perfect, "STATUS: ✅ PERFECT RECONCILIATION"},
        {-0.009, Status::perfect, "STATUS: ✅ PERFECT RECONCILIATION"},
        // Rounds to a cent on the printed slip, yet stays inside the screen's tolerance.
        {0.0099, Status::perfect, "STATUS: ✅ PERFECT RECONCILIATION"},
        {-0.01, Status::shortage, "STATUS: ⚠️ SHORTAGE DISCREPANCY (-Rs. 0.01)"},
        {-25, Status::shortage, "STATUS: ⚠️ SHORTAGE DISCREPANCY (-Rs. 25.00)"},
        {0.01, Status::overage, "STATUS: ℹ️ OVERAGE (Rs. 0.01)"},
        {40, Status::overage, "STATUS: ℹ️ OVERAGE (Rs. 40.00)"},
    };
    for (const auto& testCase : cases) {
        // The variance is streamed because EXPECT does not stop the loop, and the message then
        // tells which row failed.
        EXPECT_EQ(till_report_slip::statusOf(testCase.variance), testCase.status) << testCase.variance;
        EXPECT_EQ(till_report_slip::statusText(testCase.variance), QString::fromUtf8(testCase.text))
            << testCase.variance;
    }
}

TEST(ThermalSlip, MetaLinesMarkAnOfflineShiftAndLeaveOutAMissingSupervisor)
{
    ThermalSlip slip;
    slip.shiftId = 42;
    slip.isOffline = true;
    slip.cashier = QStringLiteral("Bilal Ahmed");
    slip.terminal = QStringLiteral("1");
    // An empty date or time still has its line, but an empty supervisor has none, so five lines
    // come out here.
    EXPECT_EQ(metaOf(slip),
              (QStringList{"Shift ID: #42 (Offline)", "Date / Shift: ", "Generated At: ", "Cashier: Bilal Ahmed",
                           "Terminal: 1"}));
    slip.isOffline = false;
    slip.supervisor = QStringLiteral("Sana Raza");
    EXPECT_EQ(metaOf(slip).first(), QStringLiteral("Shift ID: #42"));
    // The supervisor comes right after the cashier, at index 4, where the terminal stood before.
    EXPECT_EQ(metaOf(slip).at(4), QStringLiteral("Supervisor: Sana Raza"));

    // Sections count only when the list holds at least one: neither a slip without a list nor one
    // with an empty list shows them, yet a single blank section is enough.
    EXPECT_FALSE(slip.showsSections());
    slip.sections = QList<ReportSection>{};
    EXPECT_FALSE(slip.showsSections());
    slip.sections = QList<ReportSection>{ReportSection{}};
    EXPECT_TRUE(slip.showsSections());
    EXPECT_EQ(ThermalSlip::dashCount(300), 37);
}

class TillReportSlip : public test::SessionFixture { };

TEST_F(TillReportSlip, TheZSlipFollowsTheVarianceAndShowsOccasionalRowsOnlyAboveZero)
{
    ZReportData report = zReport(-25);
    ThermalSlip slip = till_report_slip::forZReport(report, *_config);
    // A shortage gives the eight standing rows, with the variance last; the checks on rows.last()
    // rest on that order.
    EXPECT_EQ(
        labelsOf(slip),
        (QStringList{"Starting Cash Float", "Cash Sales (+)", "Digital / Card Sales", "Paid In Deposits (+)",
                     "Paid Out Expenses (-)", "SYSTEM EXPECTED CASH", "PHYSICAL CASH COUNTED", "TILL CASH VARIANCE"}));
    EXPECT_EQ(slip.rows.last().value, QStringLiteral("-Rs. 25.00"));
    EXPECT_EQ(slip.rows.last().colour, SlipColour::danger);
    EXPECT_EQ(slip.footerNote, QStringLiteral("Variance recorded in audit log and sent to store owner"));
    // The slip's supervisor is the report's closedByName, not its cashier.
    EXPECT_EQ(slip.supervisor, QStringLiteral("Sana Raza"));

    report = zReport(0);
    // One cent is enough to bring in an occasional row.
    report.khataSales = 0.01;
    report.tabSettlementsCash = 0.01;
    slip = till_report_slip::forZReport(report, *_config);
    EXPECT_TRUE(labelsOf(slip).contains(QStringLiteral("Khata Credit Sales")));
    EXPECT_TRUE(labelsOf(slip).contains(QStringLiteral("Tab Settlements (Cash +)")));
    EXPECT_EQ(slip.footerNote, QStringLiteral("Balanced Till • Zero Drawer Variance"));
    EXPECT_EQ(slip.rows.last().colour, SlipColour::success);
}

TEST_F(TillReportSlip, TheHeadingTakesTheReportsNamesElseTheTerminals)
{
    XReportData report;
    // This report gives no names, so the heading comes from the configuration; the terminal then
    // reads as "#1 - ", whereas an id given by the report, such as "7" below, is printed as it
    // stands.
    ThermalSlip slip = till_report_slip::forXReport(report, *_config);
    EXPECT_EQ(slip.storeName, QStringLiteral("Karahi Corner")); // the tenant's, stored at pairing
    EXPECT_EQ(slip.branchLine, QStringLiteral("Main Branch"));
    EXPECT_EQ(slip.terminal, QStringLiteral("#1 - "));
    EXPECT_EQ(slip.generatedAt, QStringLiteral("-"));
    EXPECT_EQ(slip.rows.last().label, QStringLiteral("CURRENT EXPECTED CASH"));

    report.storeName = QString();
    report.branchName = QStringLiteral("Gulberg Branch");
    report.terminalId = QStringLiteral("7");
    slip = till_report_slip::forXReport(report, *_config);
    EXPECT_EQ(slip.storeName, QString()); // an empty name given is still the report's
    EXPECT_EQ(slip.branchLine, QStringLiteral("Gulberg Branch"));
    EXPECT_EQ(slip.terminal, QStringLiteral("7"));

    // Both removals are awaited before the next slip is made, so it cannot read the stored values.
    // It uses a new XReportData, because the names set on the earlier report would hide the
    // defaults.
    test::await(_preferences->remove(QStringLiteral("pos_tenant_name")));
    test::await(_preferences->remove(QStringLiteral("pos_terminal_id")));
    slip = till_report_slip::forXReport(XReportData{}, *_config);
    EXPECT_EQ(slip.storeName, QStringLiteral("OSTRAVIN CHICKEN"));
    EXPECT_EQ(slip.terminal, QStringLiteral("#TERM-01 - "));
}

// The cash the drawer gave back for other shifts' orders is a row of its own,
// right after the paid-out row on both slips, so the rows add up to the
// expected cash; without any, the slips are as they were.
TEST_F(TillReportSlip, CashBackForOtherShiftsFollowsThePaidOutRowOnlyWhenThereWasAny)
{
    ZReportData report = zReport(0);
    report.otherShiftsCashBack = 365.4;
    // Expected cash drops by the same amount, to 6744.60, in keeping with the extra row.
    report.expectedCash = 7110 - 365.4;
    // The mid-shift report takes its common part from the Z report, so both slips show the same
    // figures.
    const XReportData midShift{ShiftReportData(report), QStringLiteral("Sana Raza")};
    for (const ThermalSlip& slip :
         {till_report_slip::forXReport(midShift, *_config), till_report_slip::forZReport(report, *_config)}) {
        const qsizetype paidOut = labelsOf(slip).indexOf(QStringLiteral("Paid Out Expenses (-)"));
        // indexOf gives -1 for a missing row, and the next index would then be 0, the first row of
        // the slip; these two checks stop that and a read past the end.
        ASSERT_GE(paidOut, 0) << slip.title.toStdString();
        ASSERT_LT(paidOut + 1, slip.rows.size()) << slip.title.toStdString();
        const ThermalSlipRow& cashBack = slip.rows.at(paidOut + 1);
        EXPECT_EQ(cashBack.label, QStringLiteral("Cash Back, Other Shifts (-)")) << slip.title.toStdString();
        EXPECT_EQ(cashBack.value, QStringLiteral("Rs. 365.40")) << slip.title.toStdString();
        EXPECT_FALSE(cashBack.isBold) << slip.title.toStdString();
        EXPECT_EQ(cashBack.colour, std::nullopt) << slip.title.toStdString();
    }

    report.otherShiftsCashBack = 0;
    EXPECT_FALSE(labelsOf(till_report_slip::forZReport(report, *_config))
                     .contains(QStringLiteral("Cash Back, Other Shifts (-)")));
}
