/*
 * Sells a takeaway by card with a coupon and a manager-approved discount, and works the expected
 * figures out separately from the register. Those figures are compared with the checkout, the
 * receipt and the back end's order. Afterwards the dockets, the remaining stock and the till's
 * order count are checked. The stage relies on the table's cash sale being in the ledger already
 * and on no tikka having been sold.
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

namespace e2e {

namespace {

// Chicken Tikka is counted stock: two leave some for later stages.
constexpr int tikkas = 2;
// Three lemonades and two tikkas make 1050 + 1300 = 2350, whose 30% is 705, so the discount of 600
// fits. With two lemonades the subtotal would be 2000 and the cap exactly 600.
constexpr int cardTakeawayLemonades = 3;
// Flat: past Rs. 500 it takes the manager's PIN, and it stays under the
// policy's cap of 30% of the subtotal.
constexpr double manualDiscount = 600;

// The kitchen's and the bar's dockets of the sale say it is a takeaway: the
// tikkas go to the hot kitchen, the lemonades to the bar.
void expectTakeawayDockets(Day& day, qsizetype kitchenJobsBefore, qsizetype barJobsBefore)
{
    const QStringList kitchen =
        printedAfter(day, day.kitchenPrinter(), kitchenJobsBefore, QStringLiteral("Chicken Tikka"));
    const QStringList bar = printedAfter(day, day.barPrinter(), barJobsBefore, QStringLiteral("Mint Lemonade"));
    for (const QStringList& docket : {kitchen, bar}) {
        // Compares the whole line, so a docket with a table number after the type fails.
        EXPECT_TRUE(docket.contains(QStringLiteral("TYPE: PICKUP"))) << docket.join(u'\n').toStdString();
    }
}

// The menu read again from the back end ("Sync Settings & Menu"): the tikka's
// badge shows what its sales left.
void expectTikkasLeft(Day& day, int left)
{
    day.tap(QStringLiteral("registerSyncSettings"));
    const QString shown = QStringLiteral("%1 left").arg(left);
    // Waits for the badge instead of reading it once, since the synced menu may arrive a moment
    // after the tap.
    day.waitUntil([&day, &shown] { return day.tileStock(QStringLiteral("Chicken Tikka")) == shown; },
                  QStringLiteral("Chicken Tikka's badge to show ") + shown);
}

// Two sales in, the till and its X-report count the day's two orders.
void expectTheTillCountsTwoOrders(Day& day)
{
    // The table's order and this takeaway. The sale has to be recorded in the ledger before this
    // runs, and a sale added to an earlier stage changes the number.
    EXPECT_EQ(day.ledger().orderIds().size(), 2);
    day.tap(QStringLiteral("registerTillChip"));
    day.waitFor(QStringLiteral("shiftControlCenterSheet"));
    expectTheTillCountsTheDaysOrders(day);
    // The report is opened from the till sheet and has to be closed again before the sheet itself
    // is.
    openTheXReport(day);
    printTheXReport(day);
    closeTheXReport(day);
    day.tap(QStringLiteral("kestroModalClose"));
    day.waitUntilGone(QStringLiteral("shiftControlCenterSheet"));
}

} // namespace

void takeawayWithDiscountsByCard(Day& day)
{
    EXPECT_EQ(day.tileStock(QStringLiteral("Chicken Tikka")), QStringLiteral("%1 left").arg(seed::chickenTikkaStock));
    day.tap(QStringLiteral("orderType_pickup"));
    for (int tikka = 0; tikka < tikkas; ++tikka) {
        day.tapTile(QStringLiteral("Chicken Tikka"));
    }
    for (int lemonade = 0; lemonade < cardTakeawayLemonades; ++lemonade) {
        day.tapTile(QStringLiteral("Mint Lemonade"));
    }
    day.tap(QStringLiteral("cartSettle"));
    day.waitFor(QStringLiteral("checkoutStage"));
    day.tap(QStringLiteral("tenderCardTab"));
    // The tax rate follows the tender, 16% for cash and 5% for card, so the discounts wait until
    // the card's rate is shown.
    day.waitUntil([&day] { return day.textOf(QStringLiteral("checkoutTaxLine")).contains(QStringLiteral("5%")); },
                  QStringLiteral("the card's tax rate"));

    day.tap(QStringLiteral("discountsHeader"));
    day.type(QStringLiteral("couponCodeField"), QStringLiteral("SAVE10"));
    day.tap(QStringLiteral("couponApplyButton"));
    day.waitFor(QStringLiteral("appliedCouponBadge"));
    day.tap(QStringLiteral("manualDiscountFlatMode"));
    day.type(QStringLiteral("manualDiscountValue"), QString::number(manualDiscount));
    day.tap(QStringLiteral("manualDiscountApplyButton"));
    // The flat 600 is past the Rs. 500 limit, so Apply leads to the PIN and the discount counts as
    // applied after it.
    typeManagerPin(day, QString::fromLatin1(seed::managerPin));
    day.waitFor(QStringLiteral("manualDiscountApplied"));
    EXPECT_TRUE(day.textOf(QStringLiteral("checkoutTaxLine")).contains(QStringLiteral("5%")))
        << "discounts keep the tender's tax: " << day.textOf(QStringLiteral("checkoutTaxLine")).toStdString();

    Sale sale;
    sale.label = QStringLiteral("takeaway");
    sale.tender = Tender::card;
    sale.subtotal = tikkas * seed::chickenTikka + cardTakeawayLemonades * seed::mintLemonade;
    // The coupon is 10% of the full subtotal, not of what the manual discount leaves: 235 of 2350.
    // Discounts are then 835, the taxed amount 1515, the tax 75.75 and the total 1590.75.
    const double coupon = DayLedger::round2(sale.subtotal * seed::save10Percent / 100);
    sale.discounts = coupon + manualDiscount;
    sale.tax = DayLedger::taxOn(sale.subtotal - sale.discounts, seed::cardTaxRate);
    // Set last, because the total depends on the subtotal, discounts and tax above. A card pays
    // the exact amount, so no change is due.
    sale.tendered = sale.total();
    EXPECT_EQ(day.textOf(QStringLiteral("checkoutTotalPayable")), seed::rupees(sale.total()));
    // Counted before Settle, which sends the dockets: counted later, this sale's own dockets could
    // pass for old ones.
    const qsizetype kitchenJobs = day.kitchenPrinter().jobs().size();
    const qsizetype barJobs = day.barPrinter().jobs().size();
    day.tap(QStringLiteral("settleButton"));

    day.waitFor(QStringLiteral("checkoutSuccessStage"));
    // The order has no id until it is settled, so the ledger gets the sale here and not when its
    // sums are done.
    sale.orderId = shownOrderId(day, QStringLiteral("successHeadline"));
    day.ledger().recordSale(sale);
    const QByteArray receipt = day.nextPrintout(day.cashierPrinter());
    const EscPosReader::PrintedJob job = EscPosReader::read(receipt);
    EXPECT_FALSE(job.kicksDrawer()) << "a card sale leaves the drawer shut";
    const QStringList& lines = job.lines;
    const QStringList totalLine = lines.filter(QStringLiteral("TOTAL DUE:"));
    ASSERT_EQ(totalLine.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(totalLine.first().endsWith(seed::rupees(sale.total()))) << lines.join(u'\n').toStdString();

    const Json order = day.backendGet(QStringLiteral("/orders/%1").arg(sale.orderId));
    EXPECT_EQ(order.value("payment_status", ""), "paid") << order.dump();
    EXPECT_EQ(order.value("payment_method", ""), "card") << order.dump();
    // The back end keeps both discounts in one figure, 235 + 600 = 835.
    EXPECT_DOUBLE_EQ(order.value("discount_amount", 0.0), sale.discounts) << order.dump();
    EXPECT_DOUBLE_EQ(order.value("total", 0.0), sale.total()) << order.dump();
    expectTakeawayDockets(day, kitchenJobs, barJobs);
    day.tap(QStringLiteral("startNewOrderButton"));

    // Four in stock less the two sold: the badge should read "2 left".
    expectTikkasLeft(day, seed::chickenTikkaStock - tikkas);
    expectTheTillCountsTwoOrders(day);
}

} // namespace e2e
