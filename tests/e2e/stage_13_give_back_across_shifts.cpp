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

// The seed branch's second till, the Patio Register, and what it sells.
constexpr int patioRegister = 2;
constexpr qint64 mintLemonadeId = 401;
constexpr qint64 seekhKebabId = 201;
constexpr int takeawayRotis = 2;
constexpr double takeawayHandedOver = 500;
constexpr double fifthShiftFloat = 3000;
// Until the back end numbers it, the ledger knows the outage's sale by this.
constexpr qint64 outageSaleStandIn = -1301;
constexpr int outageLemonades = 2;
constexpr double outageHandedOver = 1000;

// A lemonade and a kebab with SAVE10, paid in cash at the Patio Register:
// an order this register learns of only from the back end. Its number.
qint64 sellAtThePatioRegister(Day& day)
{
    const auto line = [](qint64 menuId, const char* name, double price) {
        return Json{{"id", menuId}, {"name", name}, {"price", price}, {"quantity", 1}};
    };
    const Json sale{{"client_uuid", "patio_lemonade_and_kebab"},
                    {"order_type", "pickup"},
                    {"payment_method", "cash"},
                    {"cart",
                     Json::array({line(mintLemonadeId, "Mint Lemonade", seed::mintLemonade),
                                  line(seekhKebabId, "Seekh Kebab (4 pcs)", seed::seekhKebab)})},
                    {"coupon", {{"code", "SAVE10"}, {"type", "P"}, {"discount", seed::save10Percent}}}};
    const Json order = day.backendPost(QStringLiteral("/orders"), sale, patioRegister);
    const qint64 orderId = order.value("order_id", qint64{0});
    if (orderId < 1) {
        throw StageFailure("the Patio Register's sale was not taken: " + order.dump());
    }
    return orderId;
}

// The shift's latest cash sale that stands: the next shift voids it.
Sale lastStandingCashSale(const DayLedger& ledger)
{
    const QList<Sale>& sales = ledger.sales();
    for (auto sale = sales.crbegin(); sale != sales.crend(); ++sale) {
        if (sale->tender == Tender::cash && !ledger.isVoided(sale->orderId)) {
            return *sale;
        }
    }
    throw StageFailure("the shift has no cash sale left to void");
}

// Online, the lemonade of the Patio Register's sale handed back here: the
// hub's pull brings the order in with its discount, so the drawer gives
// back what the back end does, the lemonade's share of the coupon off and
// of the tax on (365.40, not 400.40).
void refundThePatioLemonade(Day& day, qint64 orderId)
{
    const double subtotal = seed::mintLemonade + seed::seekhKebab;
    const double discount = DayLedger::round2(subtotal * seed::save10Percent / 100);
    const double total =
        DayLedger::round2(subtotal - discount + DayLedger::taxOn(subtotal - discount, seed::cashTaxRate));
    const double refund = DayLedger::round2(seed::mintLemonade * total / subtotal);
    openInOrdersHub(day, orderId, HubScope::allToday);
    refundOneUnitInCash(day, orderId, 0, QStringLiteral("Mint Lemonade"), refund, [&day] { approveOnline(day); });
    leaveOrdersHub(day);
    const Json order = day.backendGet(QStringLiteral("/orders/%1").arg(orderId));
    EXPECT_DOUBLE_EQ(order.value("refunded_amount", 0.0), refund) << order.dump();
}

// Two lemonades and a roti by cash with the back end away, a lemonade
// refunded, then the order voided, each on the manager's PIN: the drawer
// ends where it was.
Sale sellRefundAndVoidOffline(Day& day)
{
    day.tap(QStringLiteral("orderType_pickup"));
    for (int lemonade = 0; lemonade < outageLemonades; ++lemonade) {
        day.tapTile(QStringLiteral("Mint Lemonade"));
    }
    day.tapTile(QStringLiteral("Roti"));
    const Sale sale = settleOfflineByCash(day, outageSaleStandIn, outageLemonades * seed::mintLemonade + seed::roti,
                                          outageHandedOver, {QStringLiteral("Mint Lemonade"), QStringLiteral("Roti")});
    openInOrdersHub(day, sale.label.mid(1), sale.label);
    refundOneUnitInCash(day, sale.orderId, 0, QStringLiteral("Mint Lemonade"), cashRefundOf(seed::mintLemonade),
                        [&day] { approveOffline(day); });
    voidShownOrder(day, sale.orderId, [&day] { approveOffline(day); });
    leaveOrdersHub(day);
    return sale;
}

// After the drain the sale refunded and then voided offline is voided on
// the back end, in the shift it was rung up in, and here: the hub offers to
// void or refund it no more. The ledger goes by its number from here on.
void expectTheOutageSaleVoided(Day& day, const Sale& sale)
{
    const Json orders = day.backendGet(QStringLiteral("/orders?status=all")).at("orders");
    const QList<Json> held = ordersTotalling(orders, sale.total());
    if (held.size() != 1) {
        throw StageFailure(sale.label.toStdString() + " is not on the back end once: " + orders.dump());
    }
    const Json& order = held.first();
    EXPECT_EQ(order.value("payment_status", ""), "voided") << order.dump();
    EXPECT_EQ(order.value("shift_id", Json()), Json(openShiftId(day))) << order.dump();
    const qint64 orderId = order.value("order_id", qint64{0});
    day.ledger().renumber(sale.orderId, orderId);

    openInOrdersHub(day, orderId, HubScope::currentShift);
    day.waitUntil([&day] { return day.textOf(QStringLiteral("orderDetailStatus")) == QStringLiteral("VOIDED"); },
                  QStringLiteral("the hub to show the drained sale voided"));
    for (const char* action : {"orderActionVoid", "orderActionRefund"}) {
        EXPECT_EQ(day.find(QString::fromLatin1(action)), nullptr) << "a voided sale still offers " << action;
    }
    leaveOrdersHub(day);
}

} // namespace

void giveCashBackAcrossShifts(Day& day)
{
    const qint64 patioOrderId = sellAtThePatioRegister(day);
    const Sale earlierSale = lastStandingCashSale(day.ledger());
    const Sale takeaway = sellATakeawayByCash(day, takeawayRotis, takeawayHandedOver);
    const qint64 earlierShiftId = openShiftId(day);
    closeTheShiftOnTheDrawersCount(day);
    openTheNextShift(day, fifthShiftFloat);
    const Json earlierFigures = shiftFigures(day, earlierShiftId);

    refundThePatioLemonade(day, patioOrderId);
    openInOrdersHub(day, takeaway.orderId, HubScope::allToday);
    // The lemonade is line 0, the rotis line 1.
    refundOneUnitInCash(day, takeaway.orderId, 1, QStringLiteral("Roti"), cashRefundOf(seed::roti),
                        [&day] { approveOnline(day); });
    leaveOrdersHub(day);

    goOffline(day);
    openInOrdersHub(day, earlierSale.orderId, HubScope::allToday);
    voidShownOrder(day, earlierSale.orderId, [&day] { approveOffline(day); });
    leaveOrdersHub(day);
    const Sale outageSale = sellRefundAndVoidOffline(day);
    // The X the register works out on its own pays out of the drawer what
    // it gave back for the earlier shift's and the Patio Register's orders.
    expectTheXReportToMeetTheDrawer(day, QStringLiteral("stage-13-offline-x-report.png"));

    reconnectAndWaitForTheDrain(day);
    expectTheOutageSaleVoided(day, outageSale);
    // The back end books what this shift gave back to it, and the earlier
    // shift keeps the figures it closed with.
    expectTheXReportToMeetTheDrawer(day, QStringLiteral("stage-13-x-report-after-the-drain.png"));
    EXPECT_EQ(shiftFigures(day, earlierShiftId), earlierFigures);
    expectAnEmptyOutbox(day, QStringLiteral("stage-13-outbox.png"));
}

} // namespace e2e
