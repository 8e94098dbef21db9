#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/house_credit_moves.h"
#include "e2e/offline_moves.h"
#include "e2e/seed_menu.h"
#include "e2e/stages.h"
#include "e2e/till_moves.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace e2e {

namespace {

// Until the back end numbers them, the ledger knows the outage's sales by these.
constexpr qint64 closingSaleStandIn = -1201;
constexpr qint64 openingSaleStandIn = -1202;
constexpr int closingSaleRotis = 3;
constexpr double closingSaleHandedOver = 600;
constexpr double openingSaleHandedOver = 1200;
constexpr double fourthShiftFloat = 2000;
constexpr double debtPaidAfterTheClose = 1000;

// A takeaway by cash, then the shift ends on a blind count of exactly the
// drawer: the Z the register works out on its own balances to the paisa.
Sale sellAndCloseTheShift(Day& day)
{
    day.tap(QStringLiteral("orderType_pickup"));
    for (int roti = 0; roti < closingSaleRotis; ++roti) {
        day.tapTile(QStringLiteral("Roti"));
    }
    day.tapTile(QStringLiteral("Mint Lemonade"));
    const Sale sale =
        settleOfflineByCash(day, closingSaleStandIn, closingSaleRotis * seed::roti + seed::mintLemonade,
                            closingSaleHandedOver, {QStringLiteral("Roti"), QStringLiteral("Mint Lemonade")});
    closeTheShiftOnTheDrawersCount(day, QStringLiteral("stage-12-offline-z-report.png"));
    return sale;
}

// The next shift, opened while the back end is still away: a kebab and a
// roti by cash, and part of Imran's debt paid in cash; the X-report the
// register works out on its own counts every rupee of the drawer.
Sale openTheNextShiftAndSell(Day& day)
{
    openTheNextShift(day, fourthShiftFloat);
    day.tap(QStringLiteral("orderType_pickup"));
    ringUpWithOptions(day, QStringLiteral("Seekh Kebab (4 pcs)"), {});
    day.tapTile(QStringLiteral("Roti"));
    const Sale sale = settleOfflineByCash(day, openingSaleStandIn, seed::seekhKebab + seed::roti, openingSaleHandedOver,
                                          {QStringLiteral("Seekh Kebab"), QStringLiteral("Roti")});
    settleImransDebtInCash(day, debtPaidAfterTheClose);
    expectTheXReportToMeetTheDrawer(day);
    return sale;
}

// Each sale reached the back end under the shift it was rung up in: the
// closed one's under it, the next one's under the shift the back end opened
// for it; the ledger goes by the back end's numbers from here on.
void expectEachSaleInItsShift(Day& day, const Sale& closingSale, qint64 closedShiftId, const Sale& openingSale)
{
    const Json current = day.backendGet(QStringLiteral("/shifts/current"));
    const Json shift = current.value("shift", Json::object());
    const qint64 openShiftId = shift.value("id", qint64{0});
    EXPECT_NE(openShiftId, closedShiftId) << current.dump();
    EXPECT_DOUBLE_EQ(shift.value("opening_float", 0.0), fourthShiftFloat) << current.dump();
    const Json orders = day.backendGet(QStringLiteral("/orders?status=all")).at("orders");
    for (const auto& [sale, shiftId] : {std::pair(closingSale, closedShiftId), std::pair(openingSale, openShiftId)}) {
        // No other order of the day comes to the sale's total.
        const Json order = ordersTotalling(orders, sale.total()).value(0, Json::object());
        const qint64 orderId = order.value("order_id", qint64{0});
        ASSERT_GT(orderId, 0) << sale.label.toStdString() << " is not on the back end: " << orders.dump();
        EXPECT_EQ(order.value("shift_id", Json()), Json(shiftId)) << sale.label.toStdString() << ": " << order.dump();
        EXPECT_EQ(order.value("payment_status", ""), "paid") << order.dump();
        day.ledger().renumber(sale.orderId, orderId);
    }
}

} // namespace

void closeAndOpenShiftsThroughAnOutage(Day& day)
{
    const qint64 closedShiftId = day.backendGet(QStringLiteral("/shifts/current")).at("shift").value("id", qint64{0});
    goOffline(day);
    const Sale closingSale = sellAndCloseTheShift(day);
    const Sale openingSale = openTheNextShiftAndSell(day);
    reconnectAndWaitForTheDrain(day);
    expectEachSaleInItsShift(day, closingSale, closedShiftId, openingSale);
    // The back end's X-report of the shift opened offline.
    expectTheXReportToMeetTheDrawer(day, QStringLiteral("stage-12-x-report-after-the-drain.png"));
}

} // namespace e2e
