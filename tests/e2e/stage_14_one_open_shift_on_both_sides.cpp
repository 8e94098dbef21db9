#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/offline_moves.h"
#include "e2e/seed_menu.h"
#include "e2e/stages.h"
#include "e2e/till_moves.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace e2e {

namespace {

const QString tabOfTheOfflineShift = QStringLiteral("table 4");
constexpr double offlineOpenedFloat = 2500;
constexpr double retriedOpeningFloat = 4000;
constexpr double lastShiftFloat = 3500;
constexpr int rotisASale = 2;
constexpr double handedOverASale = 500;
constexpr int rotiLineOfASale = 1; // a takeaway's lemonade is line 0

// The top bar names the open shift as the back end knows it.
void expectTheTopBarToName(Day& day, qint64 shiftId)
{
    const QString till = QStringLiteral("Till #%1").arg(shiftId);
    day.waitUntil(
        [&day, &till] {
            const QWidget* chip = day.find(QStringLiteral("registerTillChip"));
            return chip != nullptr && chip->toolTip() == till;
        },
        QStringLiteral("the top bar to show ") + till);
}

void expectFiledUnder(Day& day, qint64 orderId, qint64 shiftId)
{
    const Json order = day.backendGet(QStringLiteral("/orders/%1").arg(orderId));
    EXPECT_EQ(order.value("shift_id", Json()), Json(shiftId)) << "order " << orderId << ": " << order.dump();
}

// Opened while the back end is away; once it is back, the drain numbers the
// shift, the top bar shows the number at once, and a sale and a tab rung up
// online reach the back end under it. Its id.
qint64 openAShiftWhileTheBackEndIsAwayAndSellAfter(Day& day)
{
    takeTheBackEndAndTheLinkAway(day);
    openTheNextShift(day, offlineOpenedFloat);
    reconnectAndWaitForTheDrain(day);
    const qint64 shiftId = openShiftId(day);
    expectTheTopBarToName(day, shiftId);
    const Sale sale = sellATakeawayByCash(day, rotisASale, handedOverASale);
    expectFiledUnder(day, sale.orderId, shiftId);
    const qint64 tabId = fireATabAndRecallIt(day, QStringLiteral("4"), tabOfTheOfflineShift);
    expectFiledUnder(day, tabId, shiftId);
    expectTheXReportToMeetTheDrawer(day);
    return shiftId;
}

// The shift opened offline ends as waste with the tab in the ticket: the tab
// is voided on both sides and the shift closed at the back end.
void writeTheTabOffAsWaste(Day& day, qint64 shiftId)
{
    const qint64 tabId = day.ledger().tabOrderId(tabOfTheOfflineShift);
    endTheShiftAsWaste(day, {tabOfTheOfflineShift});
    const Json tab = day.backendGet(QStringLiteral("/orders/%1").arg(tabId));
    EXPECT_EQ(tab.value("payment_status", ""), "voided") << tab.dump();
    EXPECT_EQ(openShiftId(day), 0) << "shift " << shiftId << " is still open at the back end";
}

// The opening meets one 503 and is queued; the next drain numbers the shift,
// and the sale after it reaches the back end under that number. The shift's
// id and its sale.
std::pair<qint64, Sale> openThroughOne503AndSell(Day& day)
{
    day.backend().failNext(QStringLiteral("POST"), QStringLiteral("/shifts"), 503);
    openTheNextShift(day, retriedOpeningFloat);
    // The link dropping and coming back starts a drain at once.
    day.setLinkUp(false);
    bringTheLinkBackAndWaitForTheDrain(day);
    const qint64 shiftId = openShiftId(day);
    expectTheTopBarToName(day, shiftId);
    const Sale sale = sellATakeawayByCash(day, rotisASale, handedOverASale);
    expectFiledUnder(day, sale.orderId, shiftId);
    expectTheXReportToMeetTheDrawer(day);
    return {shiftId, sale};
}

// A roti of `sale` refunded while the back end is away, then the shift closed
// on a count with the back end back but the link still down. What the
// drawer held at the close.
double refundOfflineThenCloseOnline(Day& day, const Sale& sale)
{
    goOffline(day);
    openInOrdersHub(day, sale.orderId, HubScope::currentShift);
    refundOneUnitInCash(day, sale.orderId, rotiLineOfASale, QStringLiteral("Roti"), cashRefundOf(seed::roti),
                        [&day] { approveOffline(day); });
    leaveOrdersHub(day);
    day.backend().resumeListening();
    const double drawer = day.ledger().expectedCashInDrawer();
    closeTheShiftOnTheDrawersCount(day, QStringLiteral("stage-14-z-after-an-offline-refund.png"));
    return drawer;
}

// The next shift opened and the link back: the refund reached the back end
// inside the closed shift, whose figures meet its drawer. Then a roti of
// the closed shift's sale is given back in cash: this shift's X pays it out
// of the drawer on a row of its own, and the closed shift keeps its figures.
void refundAnEarlierShiftsSale(Day& day, qint64 closedShiftId, double closedDrawer, const Sale& sale)
{
    openTheNextShift(day, lastShiftFloat);
    bringTheLinkBackAndWaitForTheDrain(day);
    const Json closedFigures = shiftFigures(day, closedShiftId);
    EXPECT_DOUBLE_EQ(closedFigures.value("expected_cash", 0.0), closedDrawer) << closedFigures.dump();
    const Json refunded = day.backendGet(QStringLiteral("/orders/%1").arg(sale.orderId));
    EXPECT_DOUBLE_EQ(refunded.value("refunded_amount", 0.0), cashRefundOf(seed::roti)) << refunded.dump();

    openInOrdersHub(day, sale.orderId, HubScope::allToday);
    refundOneUnitInCash(day, sale.orderId, rotiLineOfASale, QStringLiteral("Roti"), cashRefundOf(seed::roti),
                        [&day] { approveOnline(day); });
    leaveOrdersHub(day);
    expectTheXReportToMeetTheDrawer(day, QStringLiteral("stage-14-x-with-cash-back.png"));
    EXPECT_EQ(shiftFigures(day, closedShiftId), closedFigures);
}

} // namespace

void keepOneOpenShiftOnBothSides(Day& day)
{
    closeTheShiftOnTheDrawersCount(day);
    const qint64 offlineOpened = openAShiftWhileTheBackEndIsAwayAndSellAfter(day);
    writeTheTabOffAsWaste(day, offlineOpened);
    const auto [retriedOpening, sale] = openThroughOne503AndSell(day);
    const double closedDrawer = refundOfflineThenCloseOnline(day, sale);
    refundAnEarlierShiftsSale(day, retriedOpening, closedDrawer, sale);
    expectAnEmptyOutbox(day, QStringLiteral("stage-14-outbox.png"));
}

} // namespace e2e
