/*
 * Works the till's screens by widget name and compares what they show with the day's ledger or the
 * back end. The ledger is the expected side: openTheNextShift and endTheShiftAsWaste update it
 * only once the register has shown that the step went through. Both ways of ending a shift read
 * the expected cash first, key it in as notes and finish on the PIN pad, which is where
 * openTheNextShift begins. The X-report helpers build on one another, with openTheXReport relying
 * on the shift's control sheet being open already.
 */
#include "e2e/till_moves.h"

#include "capture_printers/escpos_reader.h"
#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/printouts.h"
#include "e2e/seed_menu.h"

#include <gtest/gtest.h>

#include <utility>

namespace e2e {

namespace {

const char* const cashierAvatar = "staffAvatar_7"; // Bilal Ahmed
const char* const cashierPin = "1234";

} // namespace

void signInTheCashier(Day& day)
{
    typeStaffPin(day, QString::fromLatin1(cashierPin));
}

// The same avatar is tapped whatever the pin, so another pin is still tried as the cashier's. It
// returns without waiting for the pad to go, which leaves the outcome for the caller to check.
void typeStaffPin(Day& day, const QString& pin)
{
    day.waitFor(QStringLiteral("pinPadScreen"));
    day.tap(QString::fromLatin1(cashierAvatar));
    day.typeKeys(QStringLiteral("pinPadScreen"), pin);
}

void openTheNextShift(Day& day, double openingFloat)
{
    signInTheCashier(day);
    day.waitFor(QStringLiteral("shiftGateScreen"));
    day.type(QStringLiteral("openingFloatField"), QString::number(openingFloat));
    day.tap(QStringLiteral("openShiftButton"));
    day.waitFor(QStringLiteral("catalogTiles"));
    // Reached only after the catalogue has appeared; an opening that fails throws earlier and
    // leaves the ledger as it was.
    day.ledger().openShift(openingFloat);
}

// Gives 0 when the back end has no open shift, since a missing or null "shift" is not an object;
// callers compare against that 0.
qint64 openShiftId(Day& day)
{
    const Json shift = day.backendGet(QStringLiteral("/shifts/current")).value("shift", Json());
    return shift.is_object() ? shift.value("id", qint64{0}) : 0;
}

// Also serves for a shift that is already closed, as it asks by id. Without an "x_report" in the
// answer it returns an empty object, so a caller's defaults apply.
Json shiftFigures(Day& day, qint64 shiftId)
{
    return day
        .backendGet(QStringLiteral("/shifts/%1/x-report?manager_pin=%2")
                        .arg(shiftId)
                        .arg(QString::fromLatin1(seed::managerPin)))
        .value("x_report", Json::object());
}

// The sign goes in front of the whole formatted amount: -250 gives "-" followed by what
// seed::rupees makes of 250, and zero has no sign.
QString signedRupees(double amount)
{
    return amount < 0 ? QStringLiteral("-") + seed::rupees(-amount) : seed::rupees(amount);
}

void expectTheTillCountsTheDaysOrders(Day& day)
{
    const DayLedger& ledger = day.ledger();
    const QString total = QString::number(ledger.orderIds().size());
    const QString settled = QString::number(ledger.settledOrderCount());
    const QString open = QString::number(ledger.openOrderCount());
    // The control centre asks the back end for the shift as it opens.
    day.waitUntil(
        [&] {
            // All three figures must match in the same poll, so a half-refreshed screen does not
            // pass.
            return day.textOf(QStringLiteral("totalOrdersValue")) == total
                && day.textOf(QStringLiteral("settledOrdersValue")) == settled
                && day.textOf(QStringLiteral("openUnpaidValue")) == open;
        },
        QStringLiteral("the till to count %1 orders, %2 settled, %3 open").arg(total, settled, open));
}

void openTheXReport(Day& day)
{
    day.tap(QStringLiteral("tillOperation2")); // "View Mid-Shift X-Report"
    typeManagerPin(day, QString::fromLatin1(seed::managerPin));
    day.waitFor(QStringLiteral("xReportDialog"));
}

QStringList printTheXReport(Day& day)
{
    day.tap(QStringLiteral("printXSlipButton"));
    const QStringList lines = EscPosReader::read(day.nextPrintout(day.cashierPrinter())).lines;
    const QString placed = QString::number(day.ledger().orderIds().size());
    // The leading space makes the whole number count: with 2 orders placed, a row ending in " 12"
    // does not match " 2".
    EXPECT_TRUE(printedRow(lines, QStringLiteral("Total Orders Placed:")).endsWith(QStringLiteral(" ") + placed))
        << lines.join(u'\n').toStdString();
    return lines;
}

// The label is part of the widget's name, so it must be spelled exactly as on the slip, signs and
// brackets included.
QString slipValue(Day& day, const QString& label)
{
    return day.textOf(QStringLiteral("slipValue_") + label);
}

void closeTheXReport(Day& day)
{
    day.tap(QStringLiteral("returnToRegisterButton"));
    day.waitUntilGone(QStringLiteral("xReportDialog"));
}

void expectTheXReportToMeetTheDrawer(Day& day, const QString& pictureName)
{
    const DayLedger& ledger = day.ledger();
    day.tap(QStringLiteral("registerTillChip"));
    day.waitFor(QStringLiteral("shiftControlCenterSheet"));
    openTheXReport(day);
    QList<std::pair<QString, double>> rows{{QStringLiteral("Starting Cash Float"), ledger.openingFloat()},
                                           {QStringLiteral("Cash Sales (+)"), ledger.takingsBy(Tender::cash)},
                                           {QStringLiteral("CURRENT EXPECTED CASH"), ledger.expectedCashInDrawer()}};
    // The debts row shows only on a shift that took cash for debts, the cash
    // back row only on one that gave cash back for other shifts' sales.
    if (ledger.debtSettledInCash() > 0) {
        rows.append({QStringLiteral("Tab Settlements (Cash +)"), ledger.debtSettledInCash()});
    }
    const QString cashBack = QStringLiteral("Cash Back, Other Shifts (-)");
    if (ledger.cashGivenBackForOtherSales() > 0) {
        rows.append({cashBack, ledger.cashGivenBackForOtherSales()});
    } else {
        // With no cash given back the row must be missing altogether, not shown as zero. This has
        // to be checked while the dialog is open, because find would return null after it closes
        // too.
        EXPECT_EQ(day.find(QStringLiteral("slipValue_") + cashBack), nullptr);
    }
    for (const auto& [label, amount] : rows) {
        // A wrong row is recorded without stopping, so the other rows are still compared and the
        // dialogs below still get closed.
        EXPECT_EQ(slipValue(day, label), signedRupees(amount)) << label.toStdString();
    }
    if (!pictureName.isEmpty()) {
        day.screenshot(pictureName);
    }
    closeTheXReport(day);
    day.tap(QStringLiteral("kestroModalClose"));
    day.waitUntilGone(QStringLiteral("shiftControlCenterSheet"));
}

// Works down from the largest note, tapping each as often as it fits: 3787 takes three 1000s, one
// 500, two 100s, one 50, one 20, one 10 and seven coins. The cast drops any fraction, and an
// amount of zero or less taps nothing.
void countIntoTheDrawer(Day& day, double amount)
{
    auto left = static_cast<qint64>(amount);
    for (const qint64 note : {5000, 1000, 500, 100, 50, 20, 10, 1}) {
        const QString plus = note == 1 ? QStringLiteral("plus_coins") : QStringLiteral("plus_%1").arg(note);
        for (; left >= note; left -= note) {
            day.tap(plus);
        }
    }
}

void closeTheShiftOnTheDrawersCount(Day& day, const QString& pictureName)
{
    // One reading serves both as the count keyed in and as the figure the Z-report must show, so
    // the drawer is counted without a difference.
    const double expectedCash = day.ledger().expectedCashInDrawer();
    day.tap(QStringLiteral("registerTillChip"));
    day.waitFor(QStringLiteral("shiftControlCenterSheet"));
    day.tap(QStringLiteral("tillOperation4")); // "End Shift & Reconcile Till (Z-Report)"
    day.waitFor(QStringLiteral("blindCountSheet"));
    countIntoTheDrawer(day, expectedCash);
    day.tap(QStringLiteral("reconcileCloseButton"));
    day.waitFor(QStringLiteral("zReportDialog"));
    EXPECT_EQ(slipValue(day, QStringLiteral("SYSTEM EXPECTED CASH")), signedRupees(expectedCash));
    if (!pictureName.isEmpty()) {
        day.screenshot(pictureName);
    }
    day.tap(QStringLiteral("closeAndLockButton"));
    day.waitFor(QStringLiteral("pinPadScreen"));
}

void endTheShiftAsWaste(Day& day, const QStringList& tabLabels, const QString& pictureName)
{
    // Read before the tabs are written off in the ledger, so the count rests on the cash expected
    // when the shift's end began.
    const double expectedCash = day.ledger().expectedCashInDrawer();
    day.tap(QStringLiteral("registerTillChip"));
    day.waitFor(QStringLiteral("shiftControlCenterSheet"));
    day.tap(QStringLiteral("tillOperation4")); // "End Shift & Reconcile Till (Z-Report)"
    day.waitFor(QStringLiteral("shiftResolutionDialog"));
    day.tap(QStringLiteral("resolutionTabWaste"));
    day.tap(QStringLiteral("wasteCloseButton"));
    typeManagerPin(day, QString::fromLatin1(seed::managerPin));
    day.waitFor(QStringLiteral("blindCountSheet"));
    // The blind count appearing shows that the manager's PIN was accepted, so the ledger writes
    // the tabs off only now.
    for (const QString& label : tabLabels) {
        day.ledger().writeOffTab(label);
    }
    countIntoTheDrawer(day, expectedCash);
    day.tap(QStringLiteral("reconcileCloseButton"));
    // The count may lead to the Z-report or straight to the PIN pad; either ends the wait, and the
    // close button is tapped only if the report is there. Both paths then meet at the PIN pad.
    day.waitUntil(
        [&day] {
            return day.find(QStringLiteral("zReportDialog")) != nullptr
                || day.find(QStringLiteral("pinPadScreen")) != nullptr;
        },
        QStringLiteral("the count to end the shift"));
    if (!pictureName.isEmpty()) {
        day.screenshot(pictureName);
    }
    if (day.find(QStringLiteral("zReportDialog")) != nullptr) {
        day.tap(QStringLiteral("closeAndLockButton"));
    }
    day.waitFor(QStringLiteral("pinPadScreen"));
}

} // namespace e2e
