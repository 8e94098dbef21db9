/*
 * Ends the shift on a blind count that is deliberately short and holds the X-report, the Z-report
 * and their printed slips against one table of amounts. The table is taken from the ledger once,
 * before the first report, and both report checks share it. The order matters: the X-report is
 * read while the shift is open, the count goes in before the Z-report appears, and the back end is
 * asked about the shift before the till is locked.
 */
#include "capture_printers/escpos_reader.h"
#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/printouts.h"
#include "e2e/seed_menu.h"
#include "e2e/stages.h"
#include "e2e/till_moves.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <algorithm>
#include <cmath>
#include <utility>

namespace e2e {

namespace {

// The drawer as the day's own amounts make it, worked out by hand.
struct DrawerTable {
    double openingFloat = 0;
    double cashSales = 0;
    double cardSales = 0;
    double creditSales = 0;
    double debtsPaidInCash = 0;
    double paidOut = 0;
    // Taken from the ledger's own reckoning, not added up from the fields above.
    double expectedCash = 0;
    double countedCash = 0;

    // Negative when the drawer is short: 12245 counted against 12345.60 expected gives -100.60.
    // Rounding takes off the floating-point remainder of the subtraction.
    double variance() const { return DayLedger::round2(countedCash - expectedCash); }
};

// One Rs. 100 note short of the whole rupees the drawer should hold.
constexpr double missingNote = 100;

DrawerTable tableOf(const DayLedger& ledger)
{
    DrawerTable table;
    table.openingFloat = ledger.openingFloat();
    table.cashSales = ledger.takingsBy(Tender::cash);
    table.cardSales = ledger.takingsBy(Tender::card);
    table.creditSales = ledger.takingsBy(Tender::houseCredit);
    table.debtsPaidInCash = ledger.debtSettledInCash();
    table.paidOut = ledger.droppedCash();
    table.expectedCash = ledger.expectedCashInDrawer();
    // Rounding down before taking the note off makes the count whole rupees and the shortage at
    // least 100 but under 101: 12345.60 expected becomes 12345, then 12245 counted.
    table.countedCash = std::floor(table.expectedCash) - missingNote;
    return table;
}

// Whether any text on `screen` shows `amount`.
bool showsAmount(const QWidget& screen, double amount)
{
    // The search goes through all nested children but looks at labels only; an amount held in
    // another kind of widget is not seen.
    const QList<QLabel*> labels = screen.findChildren<QLabel*>();
    return std::any_of(labels.cbegin(), labels.cend(),
                       [&amount](const QLabel* label) { return label->text().contains(seed::rupees(amount)); });
}

void checkTheXReport(Day& day, const DrawerTable& table)
{
    openTheXReport(day);
    // Each label is the key slipValue() finds the row by, so it has to match the slip's wording to
    // the letter.
    for (const auto& [label, amount] : {std::pair(QStringLiteral("Starting Cash Float"), table.openingFloat),
                                        std::pair(QStringLiteral("Cash Sales (+)"), table.cashSales),
                                        std::pair(QStringLiteral("Digital / Card Sales"), table.cardSales),
                                        std::pair(QStringLiteral("Tab Settlements (Cash +)"), table.debtsPaidInCash),
                                        std::pair(QStringLiteral("Paid Out Expenses (-)"), table.paidOut),
                                        std::pair(QStringLiteral("CURRENT EXPECTED CASH"), table.expectedCash)}) {
        EXPECT_EQ(slipValue(day, label), signedRupees(amount)) << label.toStdString();
    }
    day.screenshot(QStringLiteral("stage-08-x-report.png"));
    // Printed while the report is still open; closing it comes last.
    const QStringList lines = printTheXReport(day);
    for (const auto& [caption, amount] : {std::pair(QStringLiteral("Cash Sales (+):"), table.cashSales),
                                          std::pair(QStringLiteral("Digital / Card Sales:"), table.cardSales),
                                          std::pair(QStringLiteral("EXPECTED CASH:"), table.expectedCash)}) {
        // The amount stands at the end of the printed row, so comparing the end leaves the caption
        // and the padding between them out of it.
        EXPECT_TRUE(printedRow(lines, caption).endsWith(signedRupees(amount))) << caption.toStdString() << "\n"
                                                                               << lines.join(u'\n').toStdString();
    }
    closeTheXReport(day);
}

void checkTheZReport(Day& day, const DrawerTable& table)
{
    day.waitFor(QStringLiteral("zReportDialog"));
    // A list rather than a fixed set of pairs, because the credit row is added below only when
    // there is something to show.
    QList<std::pair<QString, double>> rows{{QStringLiteral("Starting Cash Float"), table.openingFloat},
                                           {QStringLiteral("Cash Sales (+)"), table.cashSales},
                                           {QStringLiteral("Digital / Card Sales"), table.cardSales},
                                           {QStringLiteral("Tab Settlements (Cash +)"), table.debtsPaidInCash},
                                           {QStringLiteral("Paid Out Expenses (-)"), table.paidOut},
                                           {QStringLiteral("SYSTEM EXPECTED CASH"), table.expectedCash},
                                           {QStringLiteral("PHYSICAL CASH COUNTED"), table.countedCash},
                                           {QStringLiteral("TILL CASH VARIANCE"), table.variance()}};
    // The house-credit row shows only on a day that sold on credit.
    if (table.creditSales > 0) {
        rows.append({QStringLiteral("Khata Credit Sales"), table.creditSales});
    } else {
        // With no credit sales the row must be absent, not merely zero, so the widget is looked up
        // by name and expected to be missing.
        EXPECT_EQ(day.find(QStringLiteral("slipValue_Khata Credit Sales")), nullptr);
    }
    for (const auto& [label, amount] : rows) {
        EXPECT_EQ(slipValue(day, label), signedRupees(amount)) << label.toStdString();
    }
    // The count is at least 100 below the expected cash, so shortage is the one right verdict.
    EXPECT_TRUE(day.textOf(QStringLiteral("zStatusText")).contains(QStringLiteral("SHORTAGE")))
        << day.textOf(QStringLiteral("zStatusText")).toStdString();

    day.tap(QStringLiteral("printZSlipButton"));
    const QStringList lines = EscPosReader::read(day.nextPrintout(day.cashierPrinter())).lines;
    // The expected texts are built in full here, not formatted in the loop, because the variance
    // row carries a suffix after its amount.
    for (const auto& [caption, shown] :
         {std::pair(QStringLiteral("Cash Orders:"), signedRupees(table.cashSales)),
          std::pair(QStringLiteral("Digital / Card:"), signedRupees(table.cardSales)),
          std::pair(QStringLiteral("Expected Cash in Till:"), signedRupees(table.expectedCash)),
          std::pair(QStringLiteral("Actual Counted Cash:"), signedRupees(table.countedCash)),
          std::pair(QStringLiteral("VARIANCE:"), signedRupees(table.variance()) + QStringLiteral(" (SHORT)"))}) {
        EXPECT_TRUE(printedRow(lines, caption).endsWith(shown)) << caption.toStdString() << "\n"
                                                                << lines.join(u'\n').toStdString();
    }
}

} // namespace

void closeTheShiftWithABlindCount(Day& day)
{
    // Fixed before any report opens, so every check below compares with the same figures.
    const DrawerTable table = tableOf(day.ledger());
    day.tap(QStringLiteral("registerTillChip"));
    day.waitFor(QStringLiteral("shiftControlCenterSheet"));
    expectTheTillCountsTheDaysOrders(day);
    checkTheXReport(day, table);

    day.tap(QStringLiteral("tillOperation4")); // "End Shift & Reconcile Till (Z-Report)"
    // Either sheet ends the wait, so an order left open is reported at once by the throw below
    // instead of as a timeout on the blind count.
    day.waitUntil(
        [&day] {
            return day.find(QStringLiteral("blindCountSheet")) != nullptr
                || day.find(QStringLiteral("shiftResolutionDialog")) != nullptr;
        },
        QStringLiteral("the blind count"));
    if (day.find(QStringLiteral("shiftResolutionDialog")) != nullptr) {
        throw StageFailure("the shift still has open orders: an earlier stage left a tab unsettled");
    }
    // Looked at before any cash is entered, when the sheet has only its own texts to give the
    // amount away.
    EXPECT_FALSE(showsAmount(*day.waitFor(QStringLiteral("blindCountSheet")), table.expectedCash))
        << "a blind count hides what the drawer should hold";
    countIntoTheDrawer(day, table.countedCash);
    // The sheet's own total must agree with what was entered before the count is submitted, or a
    // slip in the entry would surface later as a wrong variance.
    EXPECT_EQ(day.textOf(QStringLiteral("totalCountedCash")), signedRupees(table.countedCash));
    day.tap(QStringLiteral("reconcileCloseButton"));
    checkTheZReport(day, table);

    const Json current = day.backendGet(QStringLiteral("/shifts/current"));
    // The default is true, so a reply without the field fails instead of passing for a closed
    // shift. Asked before the lock button is tapped, this shows that the reconcile step is what
    // closed it.
    EXPECT_EQ(current.value("has_active_shift", true), false) << current.dump();
    day.tap(QStringLiteral("closeAndLockButton"));
    day.waitFor(QStringLiteral("pinPadScreen"));
}

} // namespace e2e
