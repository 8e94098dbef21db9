/*
 * Turns an order summary into the texts and flags of its card, with no drawing and no state.
 */
#include "pos/presentation/screens/orders/order_card_presentation.h"

#include "core/utils/currency_formatter.h"
#include "core/utils/pos_date_utils.h"

namespace {

// Walk-in sales are stored with this placeholder number.
const QString placeholderPhone = QStringLiteral("00000000000");

// Falls back to the creation time when there is no usable elapsed text.
QString timeTextOf(const OrderSummary& order)
{
    // An elapsed time "from now" means a clock ahead of ours: the creation time reads better.
    if (order.elapsedTime.isEmpty() || order.elapsedTime.contains(QStringLiteral("from now"))) {
        return PosDateUtils::formatTime12h(order.createdAt);
    }
    return order.elapsedTime;
}

} // namespace

OrderCardPresentation OrderCardPresentation::of(const OrderSummary& order)
{
    OrderCardPresentation card;
    card.status = OrderStatusLabel::of(order);
    // An empty table number counts as no table, so such an order shows its type instead.
    card.isTable = order.tableNumber.has_value() && !order.tableNumber->isEmpty();
    card.placeText = card.isTable ? QStringLiteral("Table ") + *order.tableNumber : order.orderType.toUpper();
    card.numberText = order.displayOrderNumber();
    card.totalText = CurrencyFormatter::format(order.total);
    // The total > 0 test keeps a free order from being struck out, as 0 refunded of 0 would
    // otherwise pass for fully refunded. Of a total of 1000, a refund of 300 adds the net line,
    // while a refund of 1000 strikes the total and adds none.
    card.isTotalStruck = order.isVoided() || (order.total > 0 && order.refundedAmount >= order.total);
    if (order.refundedAmount > 0 && order.refundedAmount < order.total) {
        card.netText = QStringLiteral("Net: ") + CurrencyFormatter::format(order.netTotal());
    }
    card.customerText = order.customerName;
    if (!order.telephone.isEmpty() && order.telephone != placeholderPhone) {
        card.customerText += QStringLiteral(" • ") + order.telephone;
    }
    card.timeText = timeTextOf(order);
    card.isDimmed = order.isVoided();
    return card;
}
