#include "e2e/offline_moves.h"

#include "capture_printers/escpos_reader.h"
#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/seed_menu.h"

#include "core/controls/kestro_badge.h"
#include "support/hang_timeout.h"

#include <QLabel>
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

// Every label of an outbox row, its status badge's text last.
QString rowText(const QWidget& row)
{
    QStringList texts;
    const QList<QLabel*> labels = row.findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        texts.append(label->text());
    }
    // App's badge class is App's own copy: known by its name (as the day knows it).
    const auto* status = row.findChild<const QWidget*>(QStringLiteral("outboxStatus"));
    // The name has to match before the cast, which checks nothing itself. A row without such a
    // badge ends in its last label instead.
    if (status != nullptr && qstrcmp(status->metaObject()->className(), "KestroBadge") == 0) {
        texts.append(static_cast<const KestroBadge*>(status)->text());
    }
    return texts.join(QStringLiteral(" | "));
}

} // namespace

void goOffline(Day& day)
{
    takeTheBackEndAndTheLinkAway(day);
    expectOfflineBadge(day);
}

void takeTheBackEndAndTheLinkAway(Day& day)
{
    day.backend().stopListening();
    day.setLinkUp(false);
}

void expectOfflineBadge(Day& day)
{
    // Matches "OFFLINE" alone or with a count, as in "OFFLINE (3)".
    static const QRegularExpression offline(QStringLiteral("^OFFLINE( \\(\\d+\\))?$"));
    day.waitUntil([&day] { return offline.match(day.textOf(QStringLiteral("registerSyncBadge"))).hasMatch(); },
                  QStringLiteral("the top bar to say it is offline"));
}

void approveOffline(Day& day)
{
    day.waitFor(QStringLiteral("managerPinDialog"));
    // A missing note fails the test but does not stop the move: the PIN is typed all the same.
    EXPECT_NE(day.find(QStringLiteral("managerPinOfflineNote")), nullptr)
        << "the manager's PIN dialog does not say it is offline";
    typeManagerPin(day, QString::fromLatin1(seed::managerPin));
}

// The tender stays at its default, cash, and the discounts at 0. The ledger takes its own copy of
// the sale, so a later renumber there does not reach the one returned.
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
    // The headline's leading # is cut off before the search: "#OFFLINE-7" is looked for as
    // "OFFLINE-7".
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
    // The back end listens again before the link returns, so that the register's first try finds
    // it there.
    day.backend().resumeListening();
    bringTheLinkBackAndWaitForTheDrain(day);
}

void bringTheLinkBackAndWaitForTheDrain(Day& day)
{
    // The badge must read exactly "ONLINE": any count or other text beside it keeps the wait
    // going.
    day.setLinkUp(true);
    // Nobody taps "Sync All Now": the register drains its queue on its own.
    day.waitUntil([&day] { return day.textOf(QStringLiteral("registerSyncBadge")) == QStringLiteral("ONLINE"); },
                  QStringLiteral("the queue to drain"), drainCeiling);
}

QList<Json> ordersTotalling(const Json& orders, double total)
{
    QList<Json> found;
    for (const Json& order : orders) {
        // Only the order's side is rounded, so pass a total already rounded to the paisa: an order
        // of 116.004 is found by 116.00. Several orders can share a total and all are returned;
        // one without a total counts as 0.
        if (DayLedger::round2(order.value("total", 0.0)) == total) {
            found.append(order);
        }
    }
    return found;
}

QWidget& openTheOutboxSheet(Day& day)
{
    day.tap(QStringLiteral("registerSyncBadge"));
    QWidget* sheet = day.waitFor(QStringLiteral("outboxActivitySheet"));
    // At least one visible row is needed, of any status. A sheet that lists nothing, not even
    // synced work, times out here.
    day.waitUntil([sheet] { return !listedOutboxRows(*sheet).isEmpty(); },
                  QStringLiteral("the outbox sheet to list its rows"));
    return *sheet;
}

QStringList listedOutboxRows(const QWidget& sheet)
{
    QStringList rows;
    const QList<QWidget*> tiles = sheet.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^outboxRow_")));
    for (const QWidget* tile : tiles) {
        if (tile->isVisible()) {
            rows.append(rowText(*tile));
        }
    }
    return rows;
}

void expectAnEmptyOutbox(Day& day, const QString& pictureName)
{
    QWidget& sheet = openTheOutboxSheet(day);
    EXPECT_EQ(day.textOf(QStringLiteral("outboxSubtitle")), QStringLiteral("0 pending • 0 dead-letter"));
    // The status is matched at the end of the row, so "Pending" inside another label does not
    // count. A row ending in "| Synced" passes, one ending in "| Retry 2" is left over.
    const QStringList left = listedOutboxRows(sheet).filter(
        QRegularExpression(QStringLiteral("\\| (Pending|Syncing|Retry \\d+|Dead Letter)$")));
    EXPECT_TRUE(left.isEmpty()) << left.join(u'\n').toStdString();
    day.screenshot(pictureName);
    closeTheOutboxSheet(day, sheet);
}

void closeTheOutboxSheet(Day& day, QWidget& sheet)
{
    QWidget* route = &sheet;
    // The dimmed area belongs to the dialog around the sheet, so the walk climbs the parents to
    // it, known by its class name.
    while (route != nullptr && qstrcmp(route->metaObject()->className(), "DialogRoute") != 0) {
        route = route->parentWidget();
    }
    if (route == nullptr) {
        throw StageFailure("the outbox sheet shows in no dialog");
    }
    // The point is in the dialog's own coordinates, near its top left corner, away from the sheet.
    day.tapWidget(route, QPoint(4, 4));
    day.waitUntilGone(QStringLiteral("outboxActivitySheet"));
}

} // namespace e2e
