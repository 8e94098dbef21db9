#include "e2e/offline_moves.h"

#include "capture_printers/escpos_reader.h"
#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/seed_menu.h"

#include "support/hang_timeout.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>

namespace e2e {

namespace {

// The drain waits out its longest back-off (60 s) on its first try after the
// link returns at worst.
constexpr std::chrono::milliseconds drainCeiling = std::chrono::seconds(60) + test::hangTimeout;

std::string printedText(const QStringList& printed)
{
    return printed.join(u'\n').toStdString();
}

} // namespace

void goOffline(Day& day)
{
    day.backend().stopListening();
    day.setLinkUp(false);
    expectOfflineBadge(day);
}

void expectOfflineBadge(Day& day)
{
    static const QRegularExpression offline(QStringLiteral("^OFFLINE( \\(\\d+\\))?$"));
    day.waitUntil([&day] { return offline.match(day.textOf(QStringLiteral("registerSyncBadge"))).hasMatch(); },
                  QStringLiteral("the top bar to say it is offline"));
}

void approveOffline(Day& day)
{
    day.waitFor(QStringLiteral("managerPinDialog"));
    EXPECT_NE(day.find(QStringLiteral("managerPinOfflineNote")), nullptr)
        << "the manager's PIN dialog does not say it is offline";
    typeManagerPin(day, QString::fromLatin1(seed::managerPin));
}

Sale settleOfflineByCash(Day& day, qint64 standIn, double subtotal, double handedOver, const QStringList& itemNames)
{
    Sale sale;
    sale.orderId = standIn;
    sale.subtotal = subtotal;
    sale.tax = DayLedger::taxOn(subtotal, seed::cashTaxRate);
    sale.tendered = handedOver;
    day.tap(QStringLiteral("cartSettle"));
    day.waitFor(QStringLiteral("checkoutStage"));
    payInCash(day, sale);
    const QString number = shownOrderNumber(day, QStringLiteral("successHeadline"));
    EXPECT_TRUE(number.startsWith(QStringLiteral("#OFFLINE-"))) << number.toStdString();
    const EscPosReader::PrintedJob receipt = EscPosReader::read(day.nextPrintout(day.cashierPrinter()));
    EXPECT_TRUE(receipt.kicksDrawer()) << "a cash sale opens the drawer";
    const QStringList total = receipt.lines.filter(QStringLiteral("TOTAL DUE:"));
    EXPECT_TRUE(total.size() == 1 && total.first().endsWith(seed::rupees(sale.total()))) << printedText(receipt.lines);
    EXPECT_FALSE(receipt.lines.filter(number.mid(1)).isEmpty())
        << "the receipt does not carry the offline number " << number.toStdString() << "\n"
        << printedText(receipt.lines);
    for (const QString& item : itemNames) {
        EXPECT_FALSE(receipt.lines.filter(item, Qt::CaseInsensitive).isEmpty())
            << "the receipt does not list " << item.toStdString() << "\n"
            << printedText(receipt.lines);
    }
    day.tap(QStringLiteral("startNewOrderButton"));
    sale.label = number;
    day.ledger().recordSale(sale);
    return sale;
}

void reconnectAndWaitForTheDrain(Day& day)
{
    day.backend().resumeListening();
    day.setLinkUp(true);
    // Nobody taps "Sync All Now": the register drains its queue on its own.
    day.waitUntil([&day] { return day.textOf(QStringLiteral("registerSyncBadge")) == QStringLiteral("ONLINE"); },
                  QStringLiteral("the queue to drain"), drainCeiling);
}

} // namespace e2e
