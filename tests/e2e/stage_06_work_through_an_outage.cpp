#include "capture_printers/escpos_reader.h"
#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/house_credit_moves.h"
#include "e2e/offline_moves.h"
#include "e2e/printouts.h"
#include "e2e/seed_menu.h"
#include "e2e/stages.h"
#include "e2e/till_moves.h"

#include "support/qstring_printer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace e2e {

namespace {

// Until the back end numbers them, the ledger knows the outage's sales by these.
constexpr qint64 tableStandIn = -601;
constexpr qint64 takeawayStandIn = -602;
constexpr qint64 creditStandIn = -603;
constexpr int takeawayRotis = 5;
constexpr int takeawayLemonades = 2;
constexpr double tableHandedOver = 1200;
constexpr double takeawayHandedOver = 1100;
constexpr double paidOut = 1000;
constexpr double debtPaidOffline = 500;

std::string lines(const QStringList& printed)
{
    return printed.join(u'\n').toStdString();
}

// Table 9 fired to the kitchen and settled by cash, with the back end away.
Sale fireAndSettleATable(Day& day)
{
    day.tap(QStringLiteral("orderType_dinein"));
    day.tap(QStringLiteral("cartTableChip"));
    day.type(QStringLiteral("tableNumberField"), QStringLiteral("9"));
    day.tap(QStringLiteral("tableNumberSave"));
    ringUpWithOptions(day, QStringLiteral("Seekh Kebab (4 pcs)"), {});
    day.tapTile(QStringLiteral("Roti"));
    day.tapTile(QStringLiteral("Roti"));
    const qsizetype dockets = day.kitchenPrinter().jobs().size();
    EXPECT_EQ(fireRound(day), 1);
    const QString kitchenNumber = shownOrderNumber(day, QStringLiteral("kitchenSuccessTitle"));
    EXPECT_TRUE(kitchenNumber.startsWith(QStringLiteral("#OFFLINE"))) << kitchenNumber.toStdString();
    const QStringList docket = printedAfter(day, day.kitchenPrinter(), dockets, QStringLiteral("Seekh Kebab"));
    for (const char* printed : {"Round: #1", "Seekh Kebab", "Roti"}) {
        EXPECT_EQ(docket.filter(QString::fromLatin1(printed), Qt::CaseInsensitive).size(), 1) << printed << "\n"
                                                                                              << lines(docket);
    }
    day.tap(QStringLiteral("startNewOrderButton"));

    // The only order the back end has not numbered yet.
    recallToRegister(day, QStringLiteral("offline"), kitchenNumber);
    return settleOfflineByCash(day, tableStandIn, seed::seekhKebab + 2 * seed::roti, tableHandedOver,
                               {QStringLiteral("Seekh Kebab"), QStringLiteral("Roti")});
}

Sale sellATakeaway(Day& day)
{
    day.tap(QStringLiteral("orderType_pickup"));
    for (int roti = 0; roti < takeawayRotis; ++roti) {
        day.tapTile(QStringLiteral("Roti"));
    }
    for (int lemonade = 0; lemonade < takeawayLemonades; ++lemonade) {
        day.tapTile(QStringLiteral("Mint Lemonade"));
    }
    const qsizetype dockets = day.kitchenPrinter().jobs().size();
    const Sale sale =
        settleOfflineByCash(day, takeawayStandIn, takeawayRotis * seed::roti + takeawayLemonades * seed::mintLemonade,
                            takeawayHandedOver, {QStringLiteral("Roti"), QStringLiteral("Mint Lemonade")});
    // Sold without the back end, it is still a takeaway to the kitchen.
    const QStringList docket = printedAfter(day, day.kitchenPrinter(), dockets, QStringLiteral("Roti"));
    EXPECT_TRUE(docket.contains(QStringLiteral("TYPE: PICKUP"))) << lines(docket);
    return sale;
}

// Back to the register from the hub, which shows no failure.
void leaveOrdersHubUnfailed(Day& day)
{
    EXPECT_EQ(day.find(QStringLiteral("ordersErrorStrip")), nullptr)
        << day.textOf(QStringLiteral("ordersErrorStrip")).toStdString();
    leaveOrdersHub(day);
}

void voidWithManagersPin(Day& day, const Sale& sale)
{
    openInOrdersHub(day, sale.label.mid(1), sale.label);
    voidShownOrder(day, sale.orderId, [&day] { approveOffline(day); });
    leaveOrdersHubUnfailed(day);
}

// One of the table's two rotis back, with its share of the tax.
void refundARoti(Day& day, const Sale& sale)
{
    const double refund = DayLedger::round2(seed::roti * (1 + seed::cashTaxRate / 100));
    openInOrdersHub(day, sale.label.mid(1), sale.label);
    // The kebab is line 0, the rotis line 1.
    refundOneUnitInCash(day, sale.orderId, 1, QStringLiteral("Roti"), refund, [&day] { approveOffline(day); });
    leaveOrdersHubUnfailed(day);
}

void dropCash(Day& day)
{
    const QString notes = QStringLiteral("Safe drop before the rush");
    day.tap(QStringLiteral("registerTillChip"));
    day.waitFor(QStringLiteral("shiftControlCenterSheet"));
    day.tap(QStringLiteral("tillOperation1"));
    day.waitFor(QStringLiteral("cashDropDialog"));
    day.tap(QStringLiteral("paidOutButton"));
    day.type(QStringLiteral("cashDropAmountField"), QString::number(paidOut));
    day.type(QStringLiteral("cashDropNotesField"), notes);
    day.tap(QStringLiteral("cashDropSubmitButton"));
    approveOffline(day);
    const QStringList voucher = EscPosReader::read(day.nextPrintout(day.cashierPrinter())).lines;
    EXPECT_EQ(voucher.filter(notes).size(), 1) << lines(voucher);
    day.waitUntilGone(QStringLiteral("shiftControlCenterSheet"));
    day.ledger().recordDrop(paidOut);
}

// A roti and a lemonade on Imran's house credit: below the charge that asks
// him to approve, so the register sells it on its own and queues it.
void sellOnCredit(Day& day)
{
    day.tap(QStringLiteral("orderType_pickup"));
    day.tapTile(QStringLiteral("Roti"));
    day.tapTile(QStringLiteral("Mint Lemonade"));
    day.tap(QStringLiteral("cartCustomerChip"));
    attachImran(day);
    openCreditTender(day);
    Sale sale = creditSale(QString(), seed::roti + seed::mintLemonade);
    sale.orderId = creditStandIn;
    EXPECT_EQ(day.textOf(QStringLiteral("checkoutTotalPayable")), seed::rupees(sale.total()));
    day.tap(QStringLiteral("settleButton"));
    day.waitFor(QStringLiteral("checkoutSuccessStage"));
    sale.label = shownOrderNumber(day, QStringLiteral("successHeadline"));
    EXPECT_TRUE(sale.label.startsWith(QStringLiteral("#OFFLINE-"))) << sale.label.toStdString();
    const EscPosReader::PrintedJob receipt = EscPosReader::read(day.nextPrintout(day.cashierPrinter()));
    EXPECT_FALSE(receipt.kicksDrawer()) << "a house-credit sale leaves the drawer shut";
    day.tap(QStringLiteral("startNewOrderButton"));
    day.ledger().recordSale(sale);
}

// The queue as the top bar's sheet lists it.
void expectQueuedWork(Day& day, const Sale& table, const Sale& takeaway)
{
    QWidget& sheet = openTheOutboxSheet(day);
    const QString listed = listedOutboxRows(sheet).join(u'\n');
    for (const QString& work : {seed::rupees(table.total()), seed::rupees(takeaway.total()), QStringLiteral("Refund"),
                                QStringLiteral("Cash Drop")}) {
        EXPECT_TRUE(listed.contains(work)) << work.toStdString() << " is not listed:\n" << listed.toStdString();
    }
    EXPECT_FALSE(listed.contains(QStringLiteral("Dead Letter"))) << listed.toStdString();
    // The sheet's count and the top bar's agree with the rows waiting.
    const qsizetype waiting =
        listedOutboxRows(sheet).filter(QRegularExpression(QStringLiteral("\\| (Pending|Retry \\d+)$"))).size();
    EXPECT_GE(waiting, 4) << listed.toStdString();
    day.waitUntil(
        [&day, waiting] {
            return day.textOf(QStringLiteral("outboxSubtitle"))
                == QStringLiteral("%1 pending • 0 dead-letter").arg(waiting)
                && day.textOf(QStringLiteral("registerSyncBadge")) == QStringLiteral("OFFLINE (%1)").arg(waiting);
        },
        QStringLiteral("the sheet and the top bar to count the %1 pieces of work waiting").arg(waiting));
    day.screenshot(QStringLiteral("stage-06-outbox.png"));
    closeTheOutboxSheet(day, sheet);
}

} // namespace

void workThroughAnOutage(Day& day)
{
    goOffline(day);

    const Sale table = fireAndSettleATable(day);
    const Sale takeaway = sellATakeaway(day);
    voidWithManagersPin(day, takeaway);
    refundARoti(day, table);
    dropCash(day);
    sellOnCredit(day);
    settleImransDebtInCash(day, debtPaidOffline);
    // The X-report the register works out on its own counts every rupee the
    // drawer took and gave: the day's cash sales, the debts paid in cash
    // (online and now), the refund and the drop.
    expectTheXReportToMeetTheDrawer(day, QStringLiteral("stage-06-x-report.png"));
    expectOfflineBadge(day);
    expectQueuedWork(day, table, takeaway);
}

} // namespace e2e
