/*
 * Turns till figures and customer credit figures into byte streams for a receipt printer: two
 * shift reports, a cash voucher, a settlement receipt and an account statement. Each encode
 * function fills its own EscPosDocument from top to bottom, ends with a feed and cut, and hands
 * the bytes back with take(). Alignment is a mode that stays on until the next command, so the
 * order of calls matters: the headers leave the text centred, the title block returns it to the
 * left for the rows, and the footers centre it again. Reported totals are mostly printed as
 * supplied, with little arithmetic here, and the caller passes in the current time.
 */
#include "pos/services/printer/encoders/escpos_report_encoder.h"

#include "core/models/cash_drop_result.h"
#include "core/models/customer_khata_ledger_entry.h"
#include "core/models/customer_model.h"
#include "core/models/khata_settle_result.h"
#include "core/models/x_report_data.h"
#include "core/models/z_report_data.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/money.h"
#include "core/utils/pos_date_utils.h"
#include "pos/services/printer/encoders/escpos_document.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace EscPosReportEncoder {

namespace {

// With AP in the pattern, Qt reads hh as a 12-hour clock: 15:05 prints as 03:05 PM.
const QString dateTimePattern = QStringLiteral("dd/MM/yyyy hh:mm AP");
// Capital HH is the 24-hour clock, so no AM or PM mark is needed: 15:05:09 prints as it stands.
const QString secondsPattern = QStringLiteral("dd/MM/yyyy HH:mm:ss");
const QString defaultStore = QStringLiteral("KESTRO POS");

// Sections the report already prints in its own blocks.
const std::array<QLatin1String, 4> builtInSections{
    QLatin1String("TILL SHIFT SUMMARY"),
    QLatin1String("CASH DRAWER RECONCILIATION"),
    QLatin1String("ORDER BREAKDOWN"),
    QLatin1String("SALES BREAKDOWN"),
};

// Amounts take their format from here, but the zero texts in varianceText and remainingDebtText
// are spelled out by hand and must be changed along with the formatter.
QString money(double amount)
{
    return CurrencyFormatter::format(amount);
}

// The first text that is present and not empty, else the fallback.
QString firstOf(std::initializer_list<std::optional<QString>> candidates, const QString& fallback)
{
    // The order of the list is the order of preference. Only an empty string is passed over; one
    // made of spaces counts as text and wins. The result is a copy, so it outlives the temporary
    // list.
    for (const std::optional<QString>& candidate : candidates) {
        if (candidate && !candidate->isEmpty()) {
            return *candidate;
        }
    }
    return fallback;
}

bool isPresent(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// Rule "-", then the heading in bold.
void heading(EscPosDocument& doc, const QString& text)
{
    doc.rule(u'-');
    doc.boldLine(text);
}

// Centred store in upper case and the branch below it, when there is one.
void storeHeader(EscPosDocument& doc, const StoreNames& names)
{
    // Initialisation goes first so that the centring set after it holds. Centring is still on at
    // return, and titleBlock relies on that for its titles.
    doc.hardwareInit();
    doc.command(EscPos::alignCentre);
    doc.boldLine(firstOf({names.store}, defaultStore).toUpper());
    if (isPresent(names.branch)) {
        doc.line(*names.branch);
    }
}

// Rule "=", the bold title lines, rule "-", then left justification.
void titleBlock(EscPosDocument& doc, std::initializer_list<QString> titles)
{
    doc.rule(u'=');
    // Bold is switched once around the whole loop, so the titles go out as plain lines. It must be
    // off again before the rule and the rows that follow.
    doc.command(EscPos::boldOn);
    for (const QString& title : titles) {
        doc.line(title);
    }
    doc.command(EscPos::boldOff);
    doc.rule(u'-');
    doc.command(EscPos::alignLeft);
}

QString businessDate(const ShiftReportData& report, const QDateTime& now)
{
    // The report's own date is printed exactly as supplied, without parsing; only an empty one is
    // replaced by today's date.
    return report.businessDate.isEmpty() ? EscPos::timeText(now, QStringLiteral("dd/MM/yyyy")) : report.businessDate;
}

QString countWithAmount(qint64 count, double amount)
{
    // The count is filled in first and is digits only, so it cannot bring in a marker that the
    // second arg() would replace. A count of 3 with an amount of 450 gives "3 (", the formatted
    // 450, then ")".
    return QStringLiteral("%1 (%2)").arg(count).arg(money(amount));
}

void countRows(EscPosDocument& doc, const ShiftReportData& report)
{
    // The shared row builder cuts a label to make room for its value, and these values are long
    // because they hold a count and an amount. "Discounts:" takes 10 columns where "Discounted
    // Orders:" takes 18.
    const bool isNarrow = doc.isNarrow();
    doc.row(isNarrow ? QStringLiteral("Total Orders:") : QStringLiteral("Total Orders Placed:"),
            QString::number(report.totalOrders));
    doc.row(isNarrow ? QStringLiteral("Voids:") : QStringLiteral("Voided Orders:"),
            countWithAmount(report.voidOrdersCount, report.voidOrdersAmount));
    doc.row(isNarrow ? QStringLiteral("Refunds:") : QStringLiteral("Refunded Orders:"),
            countWithAmount(report.refundOrdersCount, report.refundOrdersAmount));
    doc.row(isNarrow ? QStringLiteral("Discounts:") : QStringLiteral("Discounted Orders:"),
            countWithAmount(report.discountOrdersCount, report.discountOrdersAmount));
}

bool isBuiltInSection(const QString& title)
{
    // The match ignores case and accepts extra words around the known title: "Daily Sales
    // Breakdown" contains "SALES BREAKDOWN" and counts as built in. A new section whose title
    // contains one of these phrases will therefore not print.
    const QString upper = title.toUpper();
    return std::any_of(builtInSections.begin(), builtInSections.end(),
                       [&upper](QLatin1String builtIn) { return upper.contains(builtIn); });
}

void extraSections(EscPosDocument& doc, const ShiftReportData& report)
{
    // Closes the count rows above even when no section follows. Each printed section then ends
    // with its own rule, and a skipped one leaves before reaching it, so rules never double up.
    doc.rule(u'-');
    // An absent list acts as an empty one. value_or returns a list by value, and the range-for
    // keeps that temporary alive until the loop ends, so the section references stay valid.
    for (const ReportSection& section : report.reportSections.value_or(QList<ReportSection>{})) {
        if (isBuiltInSection(section.title)) {
            continue;
        }
        doc.boldLine(section.title.toUpper());
        for (const ReportSectionLine& line : section.lines) {
            if (line.isBold) {
                doc.boldRow(line.label, line.value);
            } else {
                doc.row(line.label, line.value);
            }
        }
        doc.rule(u'-');
    }
}

// The head of both till reports: store, branch and terminal lines, centred.
void reportHeader(EscPosDocument& doc, const QString& store, const QString& branch, const QString& terminal)
{
    doc.hardwareInit();
    doc.command(EscPos::alignCentre);
    doc.boldLine(store.toUpper());
    // Branch and terminal print unconditionally, unlike the branch in storeHeader, so callers pass
    // them through firstOf with a fallback.
    doc.line(branch);
    doc.line(terminal);
}

std::optional<QString> terminalNumber(const ShiftReportData& report)
{
    // Returning nothing, instead of a bare "Terminal #", lets firstOf move on to its fallback. An
    // id of "3" gives "Terminal #3".
    if (!isPresent(report.terminalId)) {
        return std::nullopt;
    }
    return QStringLiteral("Terminal #") + *report.terminalId;
}

// The rows both till reports open with.
void shiftRows(EscPosDocument& doc, const ShiftReportData& report, const QDateTime& now)
{
    doc.row(QStringLiteral("Shift Number:"), QStringLiteral("#%1").arg(report.shiftId));
    doc.row(QStringLiteral("Business Date:"), businessDate(report, now));
    // The check is needed because formatDateTimeStr replaces missing text with the current time,
    // which would print the moment of printing as the opening time.
    if (isPresent(report.openedAt)) {
        doc.row(QStringLiteral("Opened At:"), formatDateTimeStr(report.openedAt, now));
    }
}

// House credit sales and cash tab settlements print only when there were any.
void creditRows(EscPosDocument& doc, const ShiftReportData& report, const QString& khataLabel)
{
    // The label is a parameter because the two reports name the same figure differently.
    if (report.khataSales > 0) {
        doc.row(khataLabel, money(report.khataSales));
    }
    if (report.tabSettlementsCash > 0) {
        doc.row(QStringLiteral("Tab Settlements (Cash +):"), money(report.tabSettlementsCash));
    }
}

// Cash the drawer gave back for other shifts' orders, beside the paid-out row
// it shares the drawer's sum with; only when there was any.
void otherShiftsCashBackRow(EscPosDocument& doc, const ShiftReportData& report)
{
    if (report.otherShiftsCashBack > 0) {
        doc.row(doc.isNarrow() ? QStringLiteral("Cash Back (-):") : QStringLiteral("Cash Back, Other Shifts (-):"),
                money(report.otherShiftsCashBack));
    }
}

// Floating-point residue is no variance: compared after rounding to the cent.
QString varianceText(double variance)
{
    const double rounded = money::round2(variance);
    // Comparing with zero exactly is sound only because the value is already rounded. A variance
    // of -0.004 rounds to zero and prints as EXACT, without a sign, while 12.5 prints with a plus
    // and OVER.
    if (rounded == 0) {
        return QStringLiteral("EXACT (Rs 0.00)");
    }
    if (rounded > 0) {
        return QStringLiteral("+%1 (OVER)").arg(money(rounded));
    }
    // No sign is added here: the negative amount itself goes to the formatter, whereas the plus
    // above is written by hand.
    return QStringLiteral("%1 (SHORT)").arg(money(rounded));
}

QString remainingDebtText(double newBalance)
{
    // Rounding first keeps a leftover such as 0.004 from printing as debt. Zero and negative
    // balances both take the paid-in-full text.
    const double rounded = money::round2(newBalance);
    return rounded > 0 ? money(rounded) : QStringLiteral("PAID IN FULL (Rs 0.00)");
}

void signatureLine(EscPosDocument& doc, const QString& text)
{
    // The empty line above leaves room to sign; the one below separates the signature from what
    // follows.
    doc.line();
    doc.line(text);
    doc.line();
}

void statementEntries(EscPosDocument& doc, const QList<CustomerKhataLedgerEntry>& entries)
{
    // With no entries the heading is left out too, so the statement goes straight from the balance
    // to its footer.
    if (entries.isEmpty()) {
        return;
    }
    doc.boldLine(QStringLiteral("RECENT TRANSACTIONS:"));
    doc.rule(u'-');
    for (const CustomerKhataLedgerEntry& entry : entries) {
        // The sign comes from the type, not from the amount: a settlement of 200 prints "- "
        // before the formatted 200. Types other than these two print "+ ", so a new kind of entry
        // that lowers the debt must be added here. The comparison is case-sensitive and uses the
        // stored type, not the upper-case form that is printed.
        const bool reducesDebt =
            entry.type == QLatin1String("settlement") || entry.type == QLatin1String("refund_credit");
        doc.row(EscPos::timeText(entry.createdAt, QStringLiteral("dd/MM/yy")) + QStringLiteral("  ")
                    + entry.type.toUpper(),
                (reducesDebt ? QStringLiteral("- ") : QStringLiteral("+ ")) + money(entry.amount));
        if (isPresent(entry.notes)) {
            doc.line(QStringLiteral("   Note: ") + *entry.notes);
        }
    }
    doc.rule(u'-');
}

} // namespace

QByteArray encodeXReport(const XReportData& report, const StoreNames& names, const std::optional<QString>& terminal,
                         PrinterPaperWidth paperWidth, const QDateTime& now)
{
    EscPosDocument doc(paperWidth);
    // Names passed by the caller win over those stored in the report, and the fixed text is the
    // last resort.
    reportHeader(doc, firstOf({names.store, report.storeName}, defaultStore),
                 firstOf({names.branch, report.branchName}, QStringLiteral("Main Branch")),
                 firstOf({terminal, report.terminalName, terminalNumber(report)}, QStringLiteral("Register 1")));
    titleBlock(doc, {QStringLiteral("X-REPORT (MID-SHIFT)"), QStringLiteral("NON-CLOSING DRAWER AUDIT")});

    shiftRows(doc, report, now);
    doc.row(QStringLiteral("Audit Time:"), EscPos::timeText(now, dateTimePattern));
    doc.row(QStringLiteral("Cashier:"), report.cashierName);
    if (isPresent(report.auditedByName)) {
        doc.row(QStringLiteral("Audited By:"), *report.auditedByName);
    }
    if (report.isOffline) {
        doc.row(QStringLiteral("Status:"), QStringLiteral("OFFLINE LOCAL AUDIT"));
    }

    doc.rule(u'-');
    doc.boldLine(QStringLiteral("DRAWER CASH RECONCILIATION:"));
    doc.row(QStringLiteral("Starting Float:"), money(report.openingFloat));
    doc.row(QStringLiteral("Cash Sales (+):"), money(report.cashSales));
    doc.row(QStringLiteral("Digital / Card Sales:"), money(report.digitalSales));
    creditRows(doc, report, QStringLiteral("Khata Credit Sales:"));
    doc.row(QStringLiteral("Paid In Deposits (+):"), money(report.paidIn));
    doc.row(QStringLiteral("Paid Out Expenses (-):"), money(report.paidOut));
    otherShiftsCashBackRow(doc, report);
    doc.rule(u'=');
    // This figure comes from the report and is not added up from the rows above, so a new cash row
    // here does not change it.
    doc.boldRow(QStringLiteral("EXPECTED CASH:"), money(report.expectedCash));

    heading(doc, QStringLiteral("ORDER & AUDIT BREAKDOWN:"));
    countRows(doc, report);
    extraSections(doc, report);

    // The rows were left-aligned by titleBlock, so the footer has to ask for centring again.
    doc.command(EscPos::alignCentre);
    doc.line(QStringLiteral("Interim mid-shift audit."));
    doc.line(QStringLiteral("Register remains active \u2022 Till not finalized."));
    doc.feedAndCut();
    return doc.take();
}

QByteArray encodeZReport(const ZReportData& report, const StoreNames& names, const std::optional<QString>& terminal,
                         PrinterPaperWidth paperWidth, const QDateTime& now)
{
    EscPosDocument doc(paperWidth);
    // Here only the caller's names are considered before the fixed fallbacks; names held in the
    // report are not consulted as they are in encodeXReport.
    reportHeader(doc, firstOf({names.store}, defaultStore), firstOf({names.branch}, QStringLiteral("Main Branch")),
                 firstOf({terminal}, QStringLiteral("Register 1")));
    titleBlock(doc, {QStringLiteral("Z-REPORT (DAY END)"), QStringLiteral("TILL CLOSED & FINALIZED")});

    shiftRows(doc, report, now);
    // Printed without a presence check, so a blank closing time shows the current time.
    doc.row(QStringLiteral("Closed At:"), formatDateTimeStr(report.closedAt, now));
    doc.row(QStringLiteral("Cashier:"), report.cashierName);
    if (isPresent(report.closedByName)) {
        doc.row(QStringLiteral("Closed By:"), *report.closedByName);
    }
    if (report.isOffline) {
        doc.row(QStringLiteral("Status:"), QStringLiteral("OFFLINE LOCAL CLOSURE"));
    }

    heading(doc, QStringLiteral("CASH RECONCILIATION:"));
    doc.row(QStringLiteral("Starting Float:"), money(report.openingFloat));
    // Sums all three tenders: cash 500, digital 300 and khata 200 print as 1000. It covers more
    // than cash, so the expected till figure below cannot be worked out from it alone.
    doc.row(QStringLiteral("Total Sales:"), money(report.cashSales + report.digitalSales + report.khataSales));
    doc.row(QStringLiteral("Paid In:"), money(report.paidIn));
    doc.row(QStringLiteral("Paid Out:"), money(report.paidOut));
    otherShiftsCashBackRow(doc, report);
    doc.row(QStringLiteral("Expected Cash in Till:"), money(report.expectedCash));
    doc.row(QStringLiteral("Actual Counted Cash:"), money(report.actualCash));
    doc.rule(u'=');
    // The variance is taken from the report, not subtracted here from the two cash rows above;
    // varianceText only rounds and labels it.
    doc.boldRow(QStringLiteral("VARIANCE:"), varianceText(report.cashVariance));

    heading(doc, QStringLiteral("TENDER BREAKDOWN:"));
    doc.row(QStringLiteral("Cash Orders:"), money(report.cashSales));
    doc.row(QStringLiteral("Digital / Card:"), money(report.digitalSales));
    creditRows(doc, report, QStringLiteral("House Credit (Khata):"));

    heading(doc, QStringLiteral("ORDER & AUDIT BREAKDOWN:"));
    countRows(doc, report);
    extraSections(doc, report);

    doc.command(EscPos::alignLeft);
    signatureLine(doc, QStringLiteral("Cashier Signature: _______________________"));
    doc.line(QStringLiteral("Manager Signature: _______________________"));
    doc.line();
    doc.command(EscPos::alignCentre);
    doc.line(QStringLiteral("Shift finalized \u2022 Register locked"));
    doc.feedAndCut();
    return doc.take();
}

QByteArray encodeCashDropVoucher(const CashDropResult& result, const QString& cashierName, double amount,
                                 const QString& kind, const QString& reason, const StoreNames& names,
                                 PrinterPaperWidth paperWidth, const QDateTime& now)
{
    // Only the exact text "paid_out" selects the expense wording; any other kind prints as a
    // paid-in deposit. The flag drives both the title and the amount label, so the two agree.
    const bool isPaidOut = kind == QLatin1String("paid_out");
    EscPosDocument doc(paperWidth);
    storeHeader(doc, names);
    titleBlock(doc,
               {QStringLiteral("CASH DROP VOUCHER"),
                isPaidOut ? QStringLiteral("[ PAID OUT: EXPENSE ]") : QStringLiteral("[ PAID IN: FLOAT ADDITION ]")});
    doc.row(QStringLiteral("Voucher ID:"), QStringLiteral("#%1").arg(result.cashDropId));
    doc.row(QStringLiteral("Date & Time:"), EscPos::timeText(now, secondsPattern));
    doc.row(QStringLiteral("Cashier:"), cashierName);
    doc.rule(u'-');
    doc.boldRow(isPaidOut ? QStringLiteral("EXPENSE:") : QStringLiteral("DEPOSIT:"), money(amount));
    doc.rule(u'-');
    doc.command(EscPos::alignLeft);
    // Free text gets a line of its own, since a two-column row would make it compete with its
    // label for width.
    if (!reason.isEmpty()) {
        doc.line(QStringLiteral("Reason Notes:"));
        doc.line(QStringLiteral("  ") + reason);
    }
    doc.row(QStringLiteral("New Expected Till:"), money(result.newExpectedCash));
    doc.rule(u'-');
    signatureLine(doc, QStringLiteral("Authorized By: __________________________"));
    doc.command(EscPos::alignCentre);
    doc.line(QStringLiteral("Retain this voucher for daily till audit."));
    doc.feedAndCut();
    return doc.take();
}

QByteArray encodeKhataSettlement(const KhataSettleResult& result, const CustomerModel& customer,
                                 const std::optional<QString>& cashier, bool openDrawer, const StoreNames& names,
                                 PrinterPaperWidth paperWidth, const QDateTime& now)
{
    EscPosDocument doc(paperWidth);
    storeHeader(doc, names);
    titleBlock(doc, {QStringLiteral("KHATA SETTLEMENT"), QStringLiteral("CUSTOMER HOUSE ACCOUNT RECEIPT")});
    doc.row(QStringLiteral("Transaction #:"), QStringLiteral("#%1").arg(result.transactionId));
    doc.row(QStringLiteral("Date & Time:"), EscPos::timeText(now, secondsPattern));
    if (isPresent(cashier)) {
        doc.row(QStringLiteral("Cashier:"), *cashier);
    }
    doc.row(QStringLiteral("Customer:"), customer.name);
    if (!customer.telephone.isEmpty()) {
        doc.row(QStringLiteral("Phone:"), customer.telephone);
    }
    if (result.isOffline) {
        doc.row(QStringLiteral("Sync Status:"), QStringLiteral("OFFLINE QUEUED"));
    }
    doc.rule(u'-');
    // The earlier debt is rebuilt from the result: 300 settled with 200 still owed prints as 500.
    // Tax is left out of this sum and has its own row below.
    doc.row(QStringLiteral("Previous Debt:"), money(result.baseSettled + result.newBalance));
    doc.row(QStringLiteral("Debt Cleared:"), money(result.baseSettled));
    if (result.taxAmount > 0) {
        doc.row(QStringLiteral("Sales Tax Assessed:"), money(result.taxAmount));
    }
    doc.rule(u'=');
    doc.boldRow(QStringLiteral("TOTAL COLLECTED:"), money(result.amountCollected));
    doc.rule(u'-');
    doc.boldRow(QStringLiteral("REMAINING DEBT:"), remainingDebtText(result.newBalance));
    doc.rule(u'-');
    signatureLine(doc, QStringLiteral("Customer Signature: _____________________"));
    doc.command(EscPos::alignCentre);
    doc.line(QStringLiteral("Thank you for your payment!"));
    // The pulse travels in the same byte stream as the receipt, ahead of the feed and cut. No
    // other document here sends one.
    if (openDrawer) {
        doc.command(EscPos::drawerPulse);
    }
    doc.feedAndCut();
    return doc.take();
}

QByteArray encodeKhataStatement(const CustomerModel& customer, const QList<CustomerKhataLedgerEntry>& entries,
                                double creditLimit, double currentBalance, const QString& storeName,
                                const QString& branchName, const QString& cashierName, bool printLogo,
                                const std::optional<QByteArray>& logoBytes, PrinterPaperWidth paperWidth,
                                const QDateTime& now)
{
    EscPosDocument doc(paperWidth);
    doc.hardwareInit();
    // The logo needs the setting, a value and some content. Its bytes are passed on without
    // conversion here, so they must already be in the printer's own form. They go after
    // initialisation and before centring is set.
    if (printLogo && logoBytes && !logoBytes->isEmpty()) {
        doc.bytes(*logoBytes);
    }
    doc.command(EscPos::alignCentre);
    // There is no fallback name in this function, so the caller has to supply the one to print.
    doc.boldLine(storeName.toUpper());
    if (!branchName.isEmpty()) {
        doc.line(branchName);
    }
    doc.rule(u'=');
    doc.boldLine(QStringLiteral("*** KHATA ACCOUNT STATEMENT ***"));
    doc.rule(u'-');
    doc.command(EscPos::alignLeft);

    doc.row(QStringLiteral("Date & Time:"), EscPos::timeText(now, secondsPattern));
    if (!branchName.isEmpty()) {
        doc.row(QStringLiteral("Branch:"), branchName);
    }
    doc.row(QStringLiteral("Customer:"), customer.name);
    if (!customer.telephone.isEmpty()) {
        doc.row(QStringLiteral("Phone:"), customer.telephone);
    }
    if (!cashierName.isEmpty()) {
        doc.row(QStringLiteral("Cashier:"), cashierName);
    }
    doc.rule(u'-');
    doc.row(QStringLiteral("Credit Limit:"), money(creditLimit));
    // Held at zero when the customer is over the limit: a limit of 1000 with a balance of 1200
    // prints 0, not -200. With a limit of 5000 the same balance leaves 3800.
    doc.row(QStringLiteral("Available Credit:"), money(std::max(0.0, creditLimit - currentBalance)));
    doc.rule(u'=');
    doc.boldRow(QStringLiteral("CURRENT BALANCE:"), money(currentBalance));
    doc.rule(u'=');
    // Entries print in the order given, without sorting or limiting, so the caller decides which
    // ones count as recent.
    statementEntries(doc, entries);

    doc.command(EscPos::alignCentre);
    doc.line(QStringLiteral("Thank you for your business!"));
    doc.line(QStringLiteral("Powered by KESTRO POS"));
    doc.feedAndCut();
    return doc.take();
}

QString formatDateTimeStr(const std::optional<QString>& text, const QDateTime& now)
{
    // Absent, empty and whitespace-only text all end up empty here and print as the current time.
    // Callers that must not show a substitute time have to check first, as shiftRows does.
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return EscPos::timeText(now, dateTimePattern);
    }
    const std::optional<QDateTime> parsed = PosDateUtils::parseIsoAsLocal(trimmed);
    // Text that cannot be parsed is printed trimmed but otherwise unchanged, so an unexpected
    // format still reaches the paper instead of being replaced by the current time.
    return parsed ? EscPos::timeText(*parsed, dateTimePattern) : trimmed;
}

} // namespace EscPosReportEncoder
