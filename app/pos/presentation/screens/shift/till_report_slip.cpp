/*
 * Turns X- and Z-report data into the slip that the preview draws. Both builders fill the heading
 * first, then add their titles, the shared movement rows and their own closing rows, with amounts
 * formatted to text on the way. The variance is classified in one place, and the status text, the
 * row colour and the Z footer all follow from that result. Nothing is stored between calls.
 */
#include "pos/presentation/screens/shift/till_report_slip.h"

#include "core/config/terminal_config_service.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/pos_date_utils.h"

#include <cmath>

namespace till_report_slip {

namespace {

// The heading as the slip shows it: a store name the report carries, even an
// empty one, wins over the terminal's own.
void fillHeading(ThermalSlip& slip, const ShiftReportData& report, const TerminalConfigService& config)
{
    if (report.storeName) {
        slip.storeName = *report.storeName;
    } else if (!config.tenantName().isEmpty()) {
        // The terminal's own name is used only if it is not empty; otherwise the fixed name below
        // stands in, so a report without a store name still gets a heading.
        slip.storeName = config.tenantName();
    } else {
        slip.storeName = QStringLiteral("OSTRAVIN CHICKEN");
    }
    slip.branchLine = report.branchName.value_or(QStringLiteral("Main Branch"));
    // A terminal id carried by the report is shown as it is. Otherwise both places are filled in
    // one pass, so an id that happens to contain "%2" is left intact.
    slip.terminal = report.terminalId
        ? *report.terminalId
        : QStringLiteral("#%1 - %2").arg(config.terminalId(), config.activeTerminalName());
    slip.shiftId = report.shiftId;
    slip.isOffline = report.isOffline;
    slip.cashier = report.cashierName;
    slip.businessDate = report.businessDate;
    // When these are present and not empty the preview shows them in place of the rows, although
    // the builders fill the rows in either case.
    slip.sections = report.reportSections;
}

// Formats the amount here, so the slip holds finished text and the view needs no currency rules.
ThermalSlipRow row(const char* label, double amount, bool isBold = false,
                   std::optional<SlipColour> colour = std::nullopt)
{
    return {QString::fromUtf8(label), CurrencyFormatter::format(amount), isBold, colour};
}

// The figures both reports share, the occasional ones only when above 0.
QList<ThermalSlipRow> movementRows(const ShiftReportData& report)
{
    QList<ThermalSlipRow> rows = {row("Starting Cash Float", report.openingFloat),
                                  row("Cash Sales (+)", report.cashSales),
                                  row("Digital / Card Sales", report.digitalSales)};
    // A zero or negative figure gets no row, while the rows without such a test appear even at
    // zero.
    if (report.khataSales > 0) {
        rows.append(row("Khata Credit Sales", report.khataSales));
    }
    if (report.tabSettlementsCash > 0) {
        rows.append(row("Tab Settlements (Cash +)", report.tabSettlementsCash));
    }
    rows.append(row("Paid In Deposits (+)", report.paidIn));
    rows.append(row("Paid Out Expenses (-)", report.paidOut));
    if (report.otherShiftsCashBack > 0) {
        rows.append(row("Cash Back, Other Shifts (-)", report.otherShiftsCashBack));
    }
    return rows;
}

} // namespace

ReconciliationStatus statusOf(double cashVariance)
{
    // The bound itself is outside: 0.009 counts as perfect, 0.01 as an overage and -0.01 as a
    // shortage. The tolerance keeps tiny floating-point remainders from being shown as a
    // discrepancy.
    if (std::abs(cashVariance) < 0.01) {
        return ReconciliationStatus::perfect;
    }
    return cashVariance < 0 ? ReconciliationStatus::shortage : ReconciliationStatus::overage;
}

QString statusText(double cashVariance)
{
    switch (statusOf(cashVariance)) {
    case ReconciliationStatus::perfect:
        return QStringLiteral("STATUS: ✅ PERFECT RECONCILIATION");
    case ReconciliationStatus::shortage:
        // The variance is passed on with its sign, so a shortage of 5 reaches the formatter as -5.
        return QStringLiteral("STATUS: ⚠️ SHORTAGE DISCREPANCY (%1)").arg(CurrencyFormatter::format(cashVariance));
    case ReconciliationStatus::overage:
        return QStringLiteral("STATUS: ℹ️ OVERAGE (%1)").arg(CurrencyFormatter::format(cashVariance));
    }
    // Every status returns above; this only gives the function a value for one outside the enum.
    return {};
}

SlipColour colourOf(ReconciliationStatus status)
{
    switch (status) {
    case ReconciliationStatus::perfect:
        return SlipColour::success;
    case ReconciliationStatus::shortage:
        return SlipColour::danger;
    case ReconciliationStatus::overage:
        return SlipColour::accentStrong;
    }
    return SlipColour::success;
}

ThermalSlip forXReport(const XReportData& report, const TerminalConfigService& config)
{
    ThermalSlip slip;
    fillHeading(slip, report, config);
    slip.title = QStringLiteral("X-REPORT (MID-SHIFT AUDIT)");
    slip.subtitle = QStringLiteral("NON-CLOSING DRAWER AUDIT");
    slip.supervisor = report.auditedByName;
    slip.generatedAt = PosDateUtils::safeFormatReportDate(report.openedAt);
    slip.rows = movementRows(report);
    // Added after the shared rows so that the total closes the list, in bold and with a colour of
    // its own.
    slip.rows.append(row("CURRENT EXPECTED CASH", report.expectedCash, true, SlipColour::accentStrong));
    slip.footerNote = QStringLiteral("Mid-shift interim audit • No till settlement performed");
    return slip;
}

ThermalSlip forZReport(const ZReportData& report, const TerminalConfigService& config)
{
    // Worked out once, so the colour of the variance row and the footer note cannot disagree. A
    // variance of -5 is a shortage: the row turns to the danger colour and the footer takes the
    // variance wording.
    const ReconciliationStatus status = statusOf(report.cashVariance);
    ThermalSlip slip;
    fillHeading(slip, report, config);
    slip.title = QStringLiteral("END OF DAY Z-REPORT");
    slip.subtitle = QStringLiteral("OFFICIAL TILL RECONCILIATION SLIP");
    slip.supervisor = report.closedByName;
    slip.generatedAt = PosDateUtils::safeFormatReportDate(report.closedAt);
    slip.rows = movementRows(report);
    // Expected, counted and variance come last and in this order, so the difference stands
    // directly under the two amounts it belongs to.
    slip.rows.append(row("SYSTEM EXPECTED CASH", report.expectedCash, true));
    slip.rows.append(row("PHYSICAL CASH COUNTED", report.actualCash, true));
    slip.rows.append(row("TILL CASH VARIANCE", report.cashVariance, true, colourOf(status)));
    slip.footerNote = status == ReconciliationStatus::perfect
        ? QStringLiteral("Balanced Till • Zero Drawer Variance")
        : QStringLiteral("Variance recorded in audit log and sent to store owner");
    return slip;
}

} // namespace till_report_slip
