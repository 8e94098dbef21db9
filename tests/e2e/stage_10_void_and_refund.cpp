#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/seed_menu.h"
#include "e2e/stages.h"
#include "e2e/till_moves.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace e2e {

namespace {

const QString tableFour = QStringLiteral("table 4");
constexpr int discountedRotis = 2;
constexpr double discountedHandedOver = 500;

// The tab in the ticket is voided in the hub: back on the register its ticket
// is gone, with a word of why, and nothing is left to settle.
void voidTheRecalledTab(Day& day)
{
    const qint64 orderId = fireATabAndRecallIt(day, QStringLiteral("4"), tableFour);
    openInOrdersHub(day, orderId);
    voidShownOrder(day, orderId, [&day] { typeManagerPin(day, QString::fromLatin1(seed::managerPin)); });
    day.ledger().writeOffTab(tableFour);
    leaveOrdersHub(day);
    const QString cleared = QStringLiteral("Order #%1 was voided, so its ticket was cleared.").arg(orderId);
    day.waitUntil(
        [&day, &cleared] {
            return day.find(QStringLiteral("snackBarMessage")) != nullptr
                && day.textOf(QStringLiteral("snackBarMessage")) == cleared;
        },
        QStringLiteral("the register to say the ticket was cleared"));
    day.screenshot(QStringLiteral("stage-10-ticket-cleared.png"));
    day.waitFor(QStringLiteral("cartEmpty"));
    EXPECT_FALSE(day.find(QStringLiteral("cartSettle"))->isEnabled()) << "an empty ticket has nothing to settle";
    const Json order = day.backendGet(QStringLiteral("/orders/%1").arg(orderId));
    EXPECT_EQ(order.value("payment_status", ""), "voided") << order.dump();
}

// A takeaway of a lemonade and rotis with 10 % off, by cash.
Sale sellADiscountedTakeaway(Day& day)
{
    ringUpALemonadeAndRotis(day, discountedRotis);
    Sale sale;
    sale.subtotal = seed::mintLemonade + discountedRotis * seed::roti;
    sale.discounts = DayLedger::round2(sale.subtotal * seed::save10Percent / 100);
    sale.tax = DayLedger::taxOn(sale.subtotal - sale.discounts, seed::cashTaxRate);
    sale.tendered = discountedHandedOver;
    day.tap(QStringLiteral("cartSettle"));
    day.waitFor(QStringLiteral("checkoutStage"));
    // The cash pad fills the stage; the discounts show from the top of the card tender's.
    day.tap(QStringLiteral("tenderCardTab"));
    day.tap(QStringLiteral("discountsHeader"));
    day.type(QStringLiteral("couponCodeField"), QStringLiteral("SAVE10"));
    day.tap(QStringLiteral("couponApplyButton"));
    day.waitFor(QStringLiteral("appliedCouponBadge"));
    // Folded away again, the discounts leave the tenders in view on the smaller screen.
    day.tap(QStringLiteral("discountsHeader"));
    return settleByCash(day, sale);
}

// The lemonade back: what was paid for it, its share of the discount off and
// of the tax on, and what the back end counts.
void refundTheLemonade(Day& day, const Sale& sale)
{
    const double factor = sale.total() / sale.subtotal;
    const double refund = DayLedger::round2(seed::mintLemonade * factor);
    openInOrdersHub(day, sale.orderId);
    // The lemonade was rung up first.
    refundOneUnitInCash(
        day, sale.orderId, 0, QStringLiteral("Mint Lemonade"), refund,
        [&day] { typeManagerPin(day, QString::fromLatin1(seed::managerPin)); }, QStringLiteral("stage-10-refund.png"));
    leaveOrdersHub(day);
    const Json order = day.backendGet(QStringLiteral("/orders/%1").arg(sale.orderId));
    EXPECT_EQ(order.value("payment_status", ""), "partially_refunded") << order.dump();
    EXPECT_DOUBLE_EQ(order.value("refunded_amount", 0.0), refund) << order.dump();
}

} // namespace

void voidATabAndRefundADiscountedSale(Day& day)
{
    voidTheRecalledTab(day);
    refundTheLemonade(day, sellADiscountedTakeaway(day));
    // The back end's X-report counts what the refund gave back.
    expectTheXReportToMeetTheDrawer(day);
}

} // namespace e2e
