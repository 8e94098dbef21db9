/*
 * Makes the result of a checkout in one of two ways: fromJson reads a back-end reply and fills
 * gaps from the request, while offline takes figures the caller has already worked out. Both leave
 * orderType, tableNumber and the customer fields for the caller to set. displayOrderNumber then
 * picks the label from isOffline, orderId and orderNumber.
 */
#include "core/models/checkout_result.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

CheckoutResult CheckoutResult::fromJson(const Json& reply, const QString& paymentMethod, double amountTendered,
                                        double changeDue)
{
    const Json& body = unwrapData(reply);
    CheckoutResult result;
    result.total = readDouble(body, "total");
    // A positive change from the caller wins; otherwise it is worked out, so 50 tendered on a
    // total of 42.50 gives 7.50. An exact or missing tender leaves it at 0.
    if (changeDue > 0) {
        result.changeDue = changeDue;
    } else if (amountTendered > result.total) {
        result.changeDue = amountTendered - result.total;
    }
    const std::optional<qint64> orderId = readOptionalInt(body, "order_id");
    result.orderId = orderId.value_or(0);
    // Falls back from the invoice number to the order id as text, and to an empty string when the
    // reply has neither.
    result.orderNumber =
        readOptionalString(body, "invoice_no").value_or(orderId.has_value() ? QString::number(*orderId) : QString());
    // The total stands in for a missing subtotal, so it must have been read by now.
    result.subtotal = readDouble(body, "subtotal", result.total);
    result.discountAmount = readDouble(body, "discount_amount");
    result.taxAmount = readDouble(body, "tax_amount");
    result.posFee = readDouble(body, "pos_fee");
    result.paymentMethod = readString(body, "payment_method", paymentMethod);
    // With nothing tendered, the order is recorded as paid with the exact total.
    result.amountTendered = amountTendered > 0 ? amountTendered : result.total;
    result.fiscalInvoiceNo = readOptionalString(body, "fiscal_invoice_no");
    result.receiptData = readOptionalObject(body, "receipt_data");
    return result;
}

CheckoutResult CheckoutResult::offline(const QString& clientUuid, qint64 dailySequence, const QString& paymentMethod,
                                       qint64 terminalNumber, double amountTendered, double changeDue, double subtotal,
                                       double discountAmount, double taxAmount, double total, Json cartLines)
{
    CheckoutResult result;
    result.orderNumber = offlineOrderNumber(terminalNumber, dailySequence);
    result.subtotal = subtotal;
    result.discountAmount = discountAmount;
    result.taxAmount = taxAmount;
    result.total = total;
    result.paymentMethod = paymentMethod;
    result.amountTendered = amountTendered > 0 ? amountTendered : total;
    result.changeDue = changeDue;
    result.isOffline = true;
    result.clientUuid = clientUuid;
    result.cartLines = std::move(cartLines);
    return result;
}

QString CheckoutResult::offlineOrderNumber(qint64 terminalNumber, qint64 dailySequence)
{
    return QStringLiteral("OFFLINE-%1-%2").arg(terminalNumber).arg(dailySequence);
}

QString CheckoutResult::displayOrderNumber() const
{
    // The back end's id goes before the invoice number: order 57 shows as "#57" even when
    // orderNumber is set.
    if (!isOffline && orderId != 0) {
        return QStringLiteral("#") + QString::number(orderId);
    }
    if (orderNumber.isEmpty()) {
        return QStringLiteral("#OFFLINE");
    }
    // Avoids a doubled sign: "OFFLINE-2-15" becomes "#OFFLINE-2-15", while "#12" stays as it is.
    return orderNumber.startsWith(u'#') ? orderNumber : QStringLiteral("#") + orderNumber;
}
