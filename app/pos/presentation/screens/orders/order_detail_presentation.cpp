/*
 * Turns a stored order and two location settings into the texts, tones and action list the panel
 * shows. OrderDetailPresentation::of gathers the parts: small helpers write the banner, lines, tax
 * label and date, while moneyRowsOf and actionsOf decide which rows and buttons appear and in what
 * order. Nothing is kept between calls and the order is not changed. Absent values become empty
 * optionals or are left out, so the view needs no rules of its own.
 */
#include "pos/presentation/screens/orders/order_detail_presentation.h"

#include "core/utils/currency_formatter.h"
#include "core/utils/money.h"

#include <QLocale>

namespace {

QString formatted(double amount)
{
    return CurrencyFormatter::format(amount);
}

OrderMoneyRow moneyRow(QString label, double amount, std::optional<Tone> tone = std::nullopt, bool isBold = false,
                       const QString& sign = QString())
{
    // The sign is put in front of the formatted text and the number itself is not negated, so
    // callers pass deductions as positive amounts.
    return OrderMoneyRow{std::move(label), sign + formatted(amount), tone, isBold};
}

std::optional<OrderBanner> bannerOf(const OrderDetail& order)
{
    // The first match wins, so a voided order shows the void banner even if it also has refunds.
    if (order.isVoided()) {
        return OrderBanner{QStringLiteral("THIS ORDER WAS VOIDED AND CANCELLED"), QStringLiteral("block"),
                           Tone::danger};
    }
    if (order.isRefunded()) {
        return OrderBanner{QStringLiteral("THIS ORDER HAS BEEN FULLY REFUNDED"), QStringLiteral("replay"),
                           Tone::danger};
    }
    if (order.isPartiallyRefunded()) {
        return OrderBanner{QStringLiteral("PARTIALLY REFUNDED (%1 RETURNED)").arg(formatted(order.refundedAmount())),
                           QStringLiteral("info"), Tone::warning};
    }
    return std::nullopt;
}

OrderLinePresentation lineOf(const OrderItemDetail& item)
{
    OrderLinePresentation line;
    line.quantityText = QString::number(item.quantity) + QLatin1Char('x');
    line.name = item.name;
    // Uses the full ordered quantity: 3 units at 4.50 give 13.50 even when one was refunded. The
    // refund is told in its own text below.
    line.amountText = formatted(item.price * static_cast<double>(item.quantity));
    for (const OrderItemOptionDetail& option : item.selectedOptions) {
        // An option without a surcharge shows its name alone. The two-argument arg() fills both
        // places in one pass, so a percent sign and digit inside an option name are not taken for
        // a placeholder.
        line.optionTexts.append(option.price > 0 ? QStringLiteral("%1 (+%2)").arg(option.name, formatted(option.price))
                                                 : option.name);
    }
    // An empty comment is treated like a missing one, so the view has only one case to test.
    if (item.comment && !item.comment->isEmpty()) {
        line.comment = item.comment;
    }
    if (item.refundedQty > 0) {
        line.refundedText = QStringLiteral("Refunded: %1x").arg(item.refundedQty);
    }
    return line;
}

QString taxLabelOf(const OrderDetail& order)
{
    // The order's own tax title comes first and is used as it stands, without a rate. The rate is
    // added only to the general label, and only when it is above zero.
    if (const std::optional<QString> title = order.taxTitle()) {
        return *title;
    }
    const double rate = order.effectiveTaxRate();
    if (rate > 0) {
        return QStringLiteral("Sales Tax (%1%)").arg(money::formatNoDecimals(rate));
    }
    return QStringLiteral("Sales Tax");
}

QString createdTextOf(const OrderDetail& order)
{
    // The locale is fixed so that month names and AM/PM do not follow the machine's language; the
    // time zone still does. With AP in the pattern hh counts in twelve hours, so 15:05 reads 03:05
    // PM.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(order.createdAt.toLocalTime(), QStringLiteral("MMM d, yyyy • hh:mm AP"));
}

std::optional<QString> presentText(const std::optional<QString>& text)
{
    // Folds an empty string into "no value", so the caller never prints a bare label such as
    // "Table " with nothing after it.
    return text && !text->isEmpty() ? text : std::nullopt;
}

} // namespace

// The order of the appends is the order of the buttons. The tests are independent, so one order
// can collect several actions: a fully refunded order loses void and refund but keeps both
// reprints.
QList<OrderAction> OrderDetailPresentation::actionsOf(const OrderDetail& order, const OrderDetailSettings& settings)
{
    QList<OrderAction> actions;
    const bool isVoided = order.isVoided();
    const bool isOpenToChange = !isVoided && !order.isRefunded();
    if (isOpenToChange) {
        actions.append(OrderAction::voidOrder);
    }
    // Money must have come in before it can go back, and a partly refunded order can be refunded
    // further.
    if (isOpenToChange && (order.isPaid() || order.isPartiallyRefunded())) {
        actions.append(OrderAction::refundItems);
    }
    // A dine-in order keeps the guest check whether or not it is paid; other orders get it only
    // while unpaid. The location setting can switch it off for both.
    if (!isVoided && (order.isDineIn() || order.isUnpaid()) && settings.isProvisionalBillingEnabled) {
        actions.append(OrderAction::guestCheck);
    }
    if (!isVoided && (order.isPaid() || order.isPartiallyRefunded() || order.isRefunded())) {
        actions.append(OrderAction::reprintReceipt);
    }
    if (!isVoided) {
        actions.append(OrderAction::reprintKitchen);
    }
    if (order.isUnpaid()) {
        actions.append(OrderAction::recall);
    }
    return actions;
}

QList<OrderMoneyRow> OrderDetailPresentation::moneyRowsOf(const OrderDetail& order, const OrderDetailSettings& settings)
{
    QList<OrderMoneyRow> rows;
    const double subtotal = order.subtotal();
    const double discount = order.discountAmount();
    const double tax = order.taxAmount();
    const QString minus = QStringLiteral("-");
    // The subtotal is shown only when a discount or tax row can follow it. With a subtotal of 20,
    // no discount, no tax and tax switched off, the rows start at the total.
    if (subtotal > 0 && (discount > 0 || tax > 0 || settings.isTaxEnabled)) {
        rows.append(moneyRow(QStringLiteral("Subtotal"), subtotal));
    }
    if (discount > 0) {
        rows.append(moneyRow(QStringLiteral("Discount"), discount, Tone::success, false, minus));
    }
    if (tax > 0) {
        rows.append(moneyRow(taxLabelOf(order), tax));
    } else if (settings.isTaxEnabled) {
        // With tax enabled a zero amount still gets a row, so the reader sees that no tax was
        // charged.
        rows.append(moneyRow(QStringLiteral("Sales Tax"), 0));
    }
    // After a refund the original total stays as a plain row and the bold weight moves to the net
    // total; without one the total itself is bold.
    if (order.hasRefund()) {
        rows.append(moneyRow(QStringLiteral("Total (Original)"), order.total));
        rows.append(moneyRow(QStringLiteral("Refunded Amount"), order.refundedAmount(), Tone::danger, false, minus));
        rows.append(moneyRow(QStringLiteral("Net Total"), order.netTotal(), std::nullopt, true));
    } else {
        rows.append(moneyRow(QStringLiteral("Total"), order.total, std::nullopt, true));
    }
    if (order.amountPaid > 0) {
        rows.append(moneyRow(QStringLiteral("Paid Amount"), order.amountPaid, Tone::success));
    }
    if (order.balanceDue > 0) {
        rows.append(moneyRow(QStringLiteral("Balance Due"), order.balanceDue, Tone::danger, true));
    }
    return rows;
}

OrderDetailPresentation OrderDetailPresentation::of(const OrderDetail& order, const OrderDetailSettings& settings)
{
    OrderDetailPresentation detail;
    detail.banner = bannerOf(order);
    detail.title = QStringLiteral("Order ") + order.displayOrderNumber();
    detail.status = OrderStatusLabel::of(order);
    if (const std::optional<QString> table = presentText(order.tableNumber())) {
        detail.tableText = QStringLiteral("Table ") + *table;
    }
    detail.totalText = formatted(order.total);
    detail.createdText = createdTextOf(order);
    detail.cashierName = presentText(order.cashierName);
    detail.telephone = order.telephone();
    // The name is hidden only for a walk-in without a telephone number. A walk-in with a number is
    // still shown, so the number does not stand without a name.
    if (order.customerName() != QStringLiteral("Walk-In") || !detail.telephone.isEmpty()) {
        detail.customerName = order.customerName();
    }
    for (const OrderItemDetail& item : order.cart) {
        detail.lines.append(lineOf(item));
    }
    detail.moneyRows = moneyRowsOf(order, settings);
    detail.actions = actionsOf(order, settings);
    return detail;
}
