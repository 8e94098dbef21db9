/*
 * Drives the register's screens through the steps a cashier takes: ringing up, firing to the
 * kitchen, finding and recalling orders, settling, refunding and voiding. The functions act on a
 * Day, which taps, types and waits on named widgets. Functions that change money also enter the
 * expected amounts in the day's ledger. Order numbers are read off the screen and then used to
 * find the order again in the hub. Most steps wait for the next screen before they go on, and a
 * screen that does not show what is needed raises StageFailure.
 */
#include "e2e/counter_moves.h"

#include "capture_printers/escpos_reader.h"
#include "e2e/day.h"
#include "e2e/seed_menu.h"

#include <QAbstractItemView>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace e2e {

void ringUpWithOptions(Day& day, const QString& itemName, const QStringList& choices, const QString& note)
{
    day.tapTile(itemName);
    day.waitFor(QStringLiteral("modifierPicker"));
    for (const QString& choice : choices) {
        // A choice is named by its group, an underscore and the rest, so "3_12" taps
        // modifierGroup_3 and then modifierChoice_3_12. The group comes first so that its choices
        // are on show.
        day.tap(QStringLiteral("modifierGroup_") + choice.section(QLatin1Char('_'), 0, 0));
        day.tap(QStringLiteral("modifierChoice_") + choice);
    }
    if (!note.isEmpty()) {
        day.type(QStringLiteral("modifierNote"), note);
    }
    day.tap(QStringLiteral("modifierConfirm"));
    day.waitUntilGone(QStringLiteral("modifierPicker"));
}

void ringUpALemonadeAndRotis(Day& day, int rotis)
{
    day.tap(QStringLiteral("orderType_pickup"));
    day.tapTile(QStringLiteral("Mint Lemonade"));
    for (int roti = 0; roti < rotis; ++roti) {
        day.tapTile(QStringLiteral("Roti"));
    }
}

// Returns the round the success stage names, 2 for "ROUND 2 FIRED". The stage stays open, so the
// caller can still read the order number from it.
int fireRound(Day& day)
{
    day.tap(QStringLiteral("cartFire"));
    day.waitFor(QStringLiteral("kitchenSuccessStage"));
    static const QRegularExpression roundBadge(QStringLiteral("^ROUND (\\d+) FIRED$"));
    const QString badge = day.textOf(QStringLiteral("kitchenRoundBadge"));
    const QRegularExpressionMatch match = roundBadge.match(badge);
    if (!match.hasMatch()) {
        throw StageFailure("the kitchen success stage shows no round: " + badge.toStdString());
    }
    return match.captured(1).toInt();
}

// Returns the number with its "#". It need not be numeric: an order not yet numbered gives
// "#OFFLINE".
QString shownOrderNumber(Day& day, const QString& titleName)
{
    static const QRegularExpression number(QStringLiteral("Order (#\\S+)"));
    const QString title = day.textOf(titleName);
    const QRegularExpressionMatch match = number.match(title);
    if (!match.hasMatch()) {
        throw StageFailure("no order number in " + title.toStdString());
    }
    return match.captured(1);
}

qint64 shownOrderId(Day& day, const QString& titleName)
{
    const QString number = shownOrderNumber(day, titleName);
    bool isNumber = false;
    // mid(1) drops the "#", so "#57" gives 57, while "#OFFLINE" fails the conversion and throws.
    const qint64 orderId = number.mid(1).toLongLong(&isNumber);
    if (!isNumber) {
        throw StageFailure("no server order number in " + number.toStdString());
    }
    return orderId;
}

namespace {

void showOrdersHub(Day& day)
{
    day.tap(QStringLiteral("registerOrdersChip"));
    day.waitFor(QStringLiteral("ordersScreen"));
}

// In the hub that shows: the detail of the one order that `search` finds,
// titled "Order <orderNumber>".
void openTheOrderFound(Day& day, const QString& search, const QString& orderNumber)
{
    day.type(QStringLiteral("ordersSearchField"), search);
    auto* list = qobject_cast<QAbstractItemView*>(day.waitFor(QStringLiteral("ordersList")));
    if (list == nullptr) {
        throw StageFailure("the orders hub's list is no item view");
    }
    // The list must have come down to one row before row 0 is used; until then that row may be
    // another order.
    day.waitUntil([list] { return list->model() != nullptr && list->model()->rowCount() == 1; },
                  QStringLiteral("the hub's search for %1 to find one order").arg(search));
    const QModelIndex card = list->model()->index(0, 0);
    // The card is scrolled into view first, because visualRect gives its place in the viewport,
    // and that is where the tap goes.
    list->scrollTo(card);
    day.tapWidget(list->viewport(), list->visualRect(card).center());
    // "#OFFLINE" names any order the back end has not numbered yet.
    const QRegularExpression title(QStringLiteral("^Order ") + QRegularExpression::escape(orderNumber)
                                   + QStringLiteral("\\b"));
    // The title may still be that of another order, so the wait is for this number. The word
    // boundary keeps "#5" from matching "#57".
    day.waitUntil([&day, &title] { return title.match(day.textOf(QStringLiteral("orderDetailTitle"))).hasMatch(); },
                  QStringLiteral("the detail of order ") + orderNumber);
}

} // namespace

void openInOrdersHub(Day& day, qint64 orderId)
{
    openInOrdersHub(day, QString::number(orderId), QStringLiteral("#%1").arg(orderId));
}

// Taps a scope chip before searching, so the result does not depend on the scope the hub opens
// with.
void openInOrdersHub(Day& day, qint64 orderId, HubScope scope)
{
    showOrdersHub(day);
    day.tap(scope == HubScope::allToday ? QStringLiteral("scopeChip_allToday")
                                        : QStringLiteral("scopeChip_currentShift"));
    openTheOrderFound(day, QString::number(orderId), QStringLiteral("#%1").arg(orderId));
}

void openInOrdersHub(Day& day, const QString& search, const QString& orderNumber)
{
    showOrdersHub(day);
    openTheOrderFound(day, search, orderNumber);
}

void leaveOrdersHub(Day& day)
{
    day.tap(QStringLiteral("ordersBackButton"));
    day.waitUntilGone(QStringLiteral("ordersScreen"));
    day.waitFor(QStringLiteral("registerScreen"));
}

void recallToRegister(Day& day, qint64 orderId)
{
    recallToRegister(day, QString::number(orderId), QStringLiteral("#%1").arg(orderId));
}

// The recall itself closes the hub and brings the register back, so leaveOrdersHub is not needed
// after it.
void recallToRegister(Day& day, const QString& search, const QString& orderNumber)
{
    openInOrdersHub(day, search, orderNumber);
    day.tap(QStringLiteral("orderActionRecall"));
    day.waitUntilGone(QStringLiteral("ordersScreen"));
    day.waitFor(QStringLiteral("registerScreen"));
}

// Opens a dine-in order, fires its first round and brings it back to the register. The ledger gets
// a tab under `label` with the seed prices of one kebab and one roti, so the items rung up here
// and that sum must change together.
qint64 fireATabAndRecallIt(Day& day, const QString& table, const QString& label)
{
    day.tap(QStringLiteral("orderType_dinein"));
    day.tap(QStringLiteral("cartTableChip"));
    day.type(QStringLiteral("tableNumberField"), table);
    day.tap(QStringLiteral("tableNumberSave"));
    ringUpWithOptions(day, QStringLiteral("Seekh Kebab (4 pcs)"), {});
    day.tapTile(QStringLiteral("Roti"));
    EXPECT_EQ(fireRound(day), 1);
    // The number has to be read before a new order is started, as that leaves the success stage.
    const qint64 orderId = shownOrderId(day, QStringLiteral("kitchenSuccessTitle"));
    day.ledger().openTab(label, orderId);
    day.ledger().addToTab(label, seed::seekhKebab + seed::roti);
    day.tap(QStringLiteral("startNewOrderButton"));
    recallToRegister(day, orderId);
    return orderId;
}

namespace {

// Taps `digits` on the numeric pad `padName`, key by key.
void tapDigits(Day& day, const QString& padName, const QString& digits)
{
    QWidget* pad = day.waitFor(padName);
    for (const QChar digit : digits) {
        // The key is looked up inside the named pad, since the key names do not say which pad they
        // belong to.
        QWidget* key = pad->findChild<QWidget*>(QStringLiteral("numericPadKey") + digit);
        if (key == nullptr) {
            throw StageFailure(padName.toStdString() + " has no key " + QString(digit).toStdString());
        }
        day.tapWidget(key);
    }
}

} // namespace

void tenderCash(Day& day, double amount)
{
    // The amount is typed in whole rupees, 1500.0 as "1500"; a fraction would be rounded off.
    tapDigits(day, QStringLiteral("cashPad"), QString::number(amount, 'f', 0));
}

// Compares the payable total before the money is entered and the change after settling, both with
// the figures worked out in `sale`.
void payInCash(Day& day, const Sale& sale)
{
    day.tap(QStringLiteral("tenderCashTab"));
    EXPECT_EQ(day.textOf(QStringLiteral("checkoutTotalPayable")), seed::rupees(sale.total()));
    tenderCash(day, sale.tendered);
    day.tap(QStringLiteral("settleButton"));
    day.waitFor(QStringLiteral("checkoutSuccessStage"));
    EXPECT_EQ(day.textOf(QStringLiteral("changeDueAmount")), seed::rupees(sale.change()));
}

// Works on its own copy of the sale, fills in the order number and label from the success
// headline, and returns that copy for later steps such as a refund.
Sale settleByCash(Day& day, Sale sale, Receipt receipt)
{
    payInCash(day, sale);
    sale.orderId = shownOrderId(day, QStringLiteral("successHeadline"));
    sale.label = QStringLiteral("#%1").arg(sale.orderId);
    if (receipt == Receipt::onThisRunsPrinter) {
        day.nextPrintout(day.cashierPrinter());
    }
    day.tap(QStringLiteral("startNewOrderButton"));
    day.ledger().recordSale(sale);
    return sale;
}

void typeManagerPin(Day& day, const QString& pin)
{
    day.waitFor(QStringLiteral("managerPinDialog"));
    tapDigits(day, QStringLiteral("managerPinPad"), pin);
    day.waitUntilGone(QStringLiteral("managerPinDialog"));
}

void approveOnline(Day& day)
{
    typeManagerPin(day, QString::fromLatin1(seed::managerPin));
}

// The tax rate is in percent: at a rate of 10, a price of 200 would come back as 220.
double cashRefundOf(double price)
{
    return DayLedger::round2(price * (1 + seed::cashTaxRate / 100));
}

Sale sellATakeawayByCash(Day& day, int rotis, double handedOver, Receipt receipt)
{
    ringUpALemonadeAndRotis(day, rotis);
    Sale sale;
    // The subtotal comes from the seed prices and not from the screen, so the check in payInCash
    // compares two separate sources.
    sale.subtotal = seed::mintLemonade + rotis * seed::roti;
    sale.tax = DayLedger::taxOn(sale.subtotal, seed::cashTaxRate);
    sale.tendered = handedOver;
    day.tap(QStringLiteral("cartSettle"));
    day.waitFor(QStringLiteral("checkoutStage"));
    return settleByCash(day, sale, receipt);
}

// Expects the order's detail to be open. `approve` runs after the confirm button and before the
// dialog closes, so it must carry out whatever approval the dialog waits for, such as
// approveOnline with its PIN.
void refundOneUnitInCash(Day& day, qint64 orderId, int line, const QString& itemName, double refund,
                         const std::function<void()>& approve, const QString& pictureName)
{
    day.tap(QStringLiteral("orderActionRefund"));
    day.waitFor(QStringLiteral("refundOrderDialog"));
    day.tap(QStringLiteral("refundPlus_%1").arg(line));
    // One tap refunds one unit; waiting for the total keeps the confirmation from going ahead on
    // an older sum.
    day.waitUntil([&day, refund] { return day.textOf(QStringLiteral("refundTotal")) == seed::rupees(refund); },
                  QStringLiteral("the refund to come to ") + seed::rupees(refund));
    if (!pictureName.isEmpty()) {
        day.screenshot(pictureName);
    }
    day.tap(QStringLiteral("refundConfirmButton"));
    approve();
    day.waitUntilGone(QStringLiteral("refundOrderDialog"));
    day.ledger().recordRefund(orderId, refund, Tender::cash);
    const QStringList receipt = EscPosReader::read(day.nextPrintout(day.cashierPrinter())).lines;
    // The printed refund must name the item; the whole receipt is shown if it does not.
    EXPECT_FALSE(receipt.filter(itemName).isEmpty()) << receipt.join(u'\n').toStdString();
}

// Expects the order's detail to be open, and calls `approve` at the same point as
// refundOneUnitInCash does.
void voidShownOrder(Day& day, qint64 orderId, const std::function<void()>& approve)
{
    day.tap(QStringLiteral("orderActionVoid"));
    day.waitFor(QStringLiteral("voidOrderDialog"));
    day.tap(QStringLiteral("voidConfirmButton"));
    approve();
    day.waitUntilGone(QStringLiteral("voidOrderDialog"));
    // The void enters the ledger only once the detail shows it, so a void that did not go through
    // is not counted.
    day.waitUntil([&day] { return day.textOf(QStringLiteral("orderDetailStatus")) == QStringLiteral("VOIDED"); },
                  QStringLiteral("the order to show it is voided"));
    day.ledger().recordVoid(orderId);
}

} // namespace e2e
