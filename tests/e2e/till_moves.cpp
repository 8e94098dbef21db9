#include "e2e/till_moves.h"

#include "capture_printers/escpos_reader.h"
#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/printouts.h"
#include "e2e/seed_menu.h"

#include <gtest/gtest.h>

namespace e2e {

namespace {

const char* const cashierAvatar = "staffAvatar_7"; // Bilal Ahmed
const char* const cashierPin = "1234";

} // namespace

void signInTheCashier(Day& day)
{
    typeStaffPin(day, QString::fromLatin1(cashierPin));
}

void typeStaffPin(Day& day, const QString& pin)
{
    day.waitFor(QStringLiteral("pinPadScreen"));
    day.tap(QString::fromLatin1(cashierAvatar));
    day.typeKeys(QStringLiteral("pinPadScreen"), pin);
}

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
    EXPECT_TRUE(printedRow(lines, QStringLiteral("Total Orders Placed:")).endsWith(QStringLiteral(" ") + placed))
        << lines.join(u'\n').toStdString();
    return lines;
}

void closeTheXReport(Day& day)
{
    day.tap(QStringLiteral("returnToRegisterButton"));
    day.waitUntilGone(QStringLiteral("xReportDialog"));
}

} // namespace e2e
