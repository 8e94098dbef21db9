/*
 * Reads one row of an order list and answers questions about its state. Reading fills the amounts
 * first, because a missing discount is derived from them. The state tests keep no result: each
 * call packs the current fields into an OrderStatus and asks that, so a changed field shows at
 * once. Only the unpaid test adds rules of its own.
 */
#include "core/models/order_summary.h"

#include "core/models/order_status.h"
#include "core/utils/json_read.h"
#include "core/utils/money.h"
#include "core/utils/pos_date_utils.h"

#include <algorithm>

using namespace JsonRead;

namespace {

// The discount of an order whose summary leaves it out.
double discountOf(const Json& json, const OrderSummary& order)
{
    // Looks at the key and not at order.subtotal, which has already fallen back to the total. With
    // a total of 105 and tax of 5, that fallback would yield a false discount of 5.
    if (find(json, "subtotal") == nullptr) {
        return 0;
    }
    // A subtotal of 100 with tax of 10 and a total of 95 gives 15; a total above subtotal plus tax
    // gives 0, not a negative discount.
    return std::max(0.0, money::round2(order.subtotal + order.taxAmount - order.total));
}

} // namespace

OrderSummary OrderSummary::fromJson(const Json& json)
{
    OrderSummary order;
    order.orderId = readWholeNumber(json, "order_id");
    order.total = readDouble(json, "total");
    order.subtotal = readDouble(json, "subtotal", order.total);
    order.taxAmount = readDouble(json, "tax_amount");
    // Must follow the reads of total, subtotal and tax, which discountOf takes from the
    // half-filled order.
    order.discountAmount = readOptionalDouble(json, "discount_amount").value_or(discountOf(json, order));
    order.amountPaid = readDouble(json, "amount_paid");
    order.balanceDue = readDouble(json, "balance_due");
    order.customerName = readString(json, "customer_name", order.customerName).trimmed();
    order.telephone = readString(json, "telephone").trimmed();
    order.tableNumber = readOptionalTextForm(json, "table_number");
    order.orderType = readString(json, "order_type", order.orderType);
    order.paymentStatus = readString(json, "payment_status", order.paymentStatus);
    order.paymentMethod = readString(json, "payment_method", order.paymentMethod);
    order.statusName = readString(json, "status_name", order.statusName);
    const Json* createdAt = find(json, "created_at");
    order.createdAt = PosDateUtils::parseServerTimestamp(createdAt != nullptr ? *createdAt : Json());
    order.elapsedTime = readString(json, "elapsed_time");
    order.refundedAmount = readDouble(json, "refunded_amount");
    order.items = readObjectList<OrderItemDetail>(json, "items", OrderItemDetail::fromJson);
    order.itemsJson = readOptionalString(json, "items_json");
    // When no ready-made text came along, the raw "items" value is serialised, so it keeps keys
    // that the parsed items drop.
    if (!order.itemsJson.has_value()) {
        if (const Json* items = find(json, "items")) {
            order.itemsJson = QString::fromStdString(items->dump());
        }
    }
    order.unpaidFlag = readOptionalBool(json, "is_unpaid");
    order.clientUuid = readOptionalString(json, "client_uuid");
    order.dailySeq = readOptionalWholeNumber(json, "daily_seq");
    order.terminalId = readOptionalWholeNumber(json, "terminal_id");
    order.shiftId = readOptionalWholeNumber(json, "shift_id");
    return order;
}

OrderStatus OrderSummary::_status() const
{
    // Filled by position: swapping the two texts or the two amounts would still compile.
    return OrderStatus{statusName, paymentStatus, total, refundedAmount};
}

QString OrderSummary::uniqueKey() const
{
    return OrderStatus::uniqueKey(clientUuid, orderId);
}

QString OrderSummary::displayOrderNumber() const
{
    return OrderStatus::displayOrderNumber(orderId, terminalId, dailySeq);
}

bool OrderSummary::isVoided() const
{
    return _status().isVoided();
}

bool OrderSummary::isPaid() const
{
    return _status().isPaid();
}

bool OrderSummary::isRefunded() const
{
    return _status().isRefunded();
}

bool OrderSummary::isPartiallyRefunded() const
{
    return _status().isPartiallyRefunded();
}

bool OrderSummary::isCanceled() const
{
    return _status().isCanceled();
}

bool OrderSummary::isUnpaid() const
{
    // The explicit flag overrides all the tests below, even for a voided or cancelled order.
    if (unpaidFlag.has_value()) {
        return *unpaidFlag;
    }
    const OrderStatus status = _status();
    // Cancellation is tested here because the payment status test does not look at it.
    return !status.isCanceled() && status.isUnpaidByPaymentStatus();
}

double OrderSummary::netTotal() const
{
    // A refund of 25 on a total of 20 gives 0, not -5.
    return std::max(0.0, total - refundedAmount);
}
