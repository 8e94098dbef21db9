/*
 * Reads a full order and derives its sums, refund state and display texts. The totals rows stay
 * raw JSON and are searched on each call, with the cart lines or the discount maps as fallback for
 * some sums. The refund state starts from the refunded quantities of the lines, passes through
 * refundPricing to become an amount, and reaches OrderStatus through _status together with the
 * payment fields. Nothing derived is cached, so a changed line or row shows in the next call.
 */
#include "core/models/order_detail.h"

#include "core/models/order_status.h"
#include "core/models/refund_pricing.h"
#include "core/utils/json_read.h"
#include "core/utils/pos_date_utils.h"

#include <algorithm>
#include <cmath>

using namespace JsonRead;

OrderDetail OrderDetail::fromJson(const Json& json)
{
    const Json& body = unwrapData(json);
    OrderDetail order;
    order.orderId = readWholeNumber(body, "order_id");
    order.orderType = readString(body, "order_type", order.orderType);
    order.paymentStatus = readString(body, "payment_status", order.paymentStatus);
    order.paymentMethod = readString(body, "payment_method", order.paymentMethod);
    order.total = readDouble(body, "total");
    order.amountPaid = readDouble(body, "amount_paid");
    order.balanceDue = readDouble(body, "balance_due");
    const Json* createdAt = find(body, "created_at");
    // A missing time is handed over as JSON null, which leaves the choice of a substitute to the
    // parser.
    order.createdAt = PosDateUtils::parseServerTimestamp(createdAt != nullptr ? *createdAt : Json());
    order.cashierName = readOptionalString(body, "cashier_name");
    order.statusName = readString(body, "status_name", order.statusName);
    order.fiscalInvoiceNo = readOptionalString(body, "fiscal_invoice_no");
    order.cart = readObjectList<OrderItemDetail>(body, "cart", OrderItemDetail::fromJson);
    order.customer = readOptionalObject(body, "customer");
    order.coupon = readOptionalObject(body, "coupon");
    order.manualDiscount = readOptionalObject(body, "manual_discount");
    // Rows are kept as sent, even ones that are not maps, which is why the loops below test
    // is_object before they use a row.
    for (const Json& row : readArray(body, "totals")) {
        order.totals.append(row);
    }
    order.clientUuid = readOptionalString(body, "client_uuid");
    order.dailySeq = readOptionalWholeNumber(body, "daily_seq");
    order.terminalId = readOptionalWholeNumber(body, "terminal_id");
    return order;
}

OrderStatus OrderDetail::_status() const
{
    // Working out the refunded amount goes through the cart, and through the totals too once
    // something was refunded, so each status test repeats that work.
    return OrderStatus{statusName, paymentStatus, total, refundedAmount()};
}

QString OrderDetail::uniqueKey() const
{
    return OrderStatus::uniqueKey(clientUuid, orderId);
}

OrderKeys OrderDetail::keys() const
{
    // An order without a client uuid gets an empty text here, as the key holds a plain string.
    return {orderId, clientUuid.value_or(QString())};
}

QString OrderDetail::displayOrderNumber() const
{
    return OrderStatus::displayOrderNumber(orderId, terminalId, dailySeq);
}

bool OrderDetail::isVoided() const
{
    return _status().isVoided();
}

bool OrderDetail::isPaid() const
{
    return _status().isPaid();
}

bool OrderDetail::isRefunded() const
{
    return _status().isRefunded();
}

bool OrderDetail::isPartiallyRefunded() const
{
    return _status().isPartiallyRefunded();
}

bool OrderDetail::isUnpaid() const
{
    // Uses a test of its own in OrderStatus and is not simply the opposite of isPaid.
    return _status().isUnpaidByPaymentStatus();
}

bool OrderDetail::isDineIn() const
{
    return orderType.toLower() == QLatin1String("dinein");
}

bool OrderDetail::hasRefund() const
{
    return refundedAmount() > 0;
}

// A totals row that carries tax: code "tax" or "accountingtax", or a title
// that mentions tax (any letter case).
static bool isTaxRow(const Json& row)
{
    const QString code = readString(row, "code").toLower();
    const QString title = readString(row, "title").toLower();
    return code == QLatin1String("tax") || code == QLatin1String("accountingtax")
        || title.contains(QLatin1String("tax"));
}

static bool hasNumberValue(const Json& row)
{
    // A number sent as text does not count, so a row with the value "12.5" in quotes is passed
    // over by the callers.
    const auto value = row.find("value");
    return value != row.end() && value->is_number();
}

static bool hasCode(const Json& row, const char* code)
{
    const auto value = row.find("code");
    // Letter case matters here, unlike in isTaxRow: "Subtotal" does not match "subtotal".
    return value != row.end() && value->is_string() && value->get_ref<const std::string&>() == code;
}

double OrderDetail::subtotal() const
{
    // The first fitting row wins, even when its value is 0. Without one the lines are summed: 2 x
    // 4.50 and 1 x 3.00 give 12.00.
    for (const Json& row : totals) {
        if (row.is_object() && hasCode(row, "subtotal") && hasNumberValue(row)) {
            return row["value"].get<double>();
        }
    }
    double sum = 0;
    for (const OrderItemDetail& line : cart) {
        sum += line.price * static_cast<double>(line.quantity);
    }
    return sum;
}

double OrderDetail::taxAmount() const
{
    // The first tax row with a number decides; further tax rows are not added.
    for (const Json& row : totals) {
        if (row.is_object() && isTaxRow(row) && hasNumberValue(row)) {
            return row["value"].get<double>();
        }
    }
    return 0;
}

std::optional<QString> OrderDetail::taxTitle() const
{
    // No number is required here, so the title may come from another row than the amount in
    // taxAmount.
    for (const Json& row : totals) {
        if (!row.is_object() || !isTaxRow(row)) {
            continue;
        }
        const QString title = readString(row, "title");
        if (!title.isEmpty()) {
            return title;
        }
    }
    return std::nullopt;
}

double OrderDetail::effectiveTaxRate() const
{
    const double base = subtotal();
    const double tax = taxAmount();
    // Guards the division and gives 0 for an untaxed order. A tax of 16 on a subtotal of 200 gives
    // 8 percent; discounts are not taken off the base.
    if (base > 0 && tax > 0) {
        return tax / base * 100;
    }
    return 0;
}

double OrderDetail::discountAmount() const
{
    double rows = 0;
    for (const Json& row : totals) {
        if (row.is_object()
            && (hasCode(row, "coupon") || hasCode(row, "manual_discount") || hasCode(row, "discount"))) {
            // The sign is dropped because a discount may be sent as a negative value: rows of -5
            // and 3 add up to 8.
            rows += std::abs(readDouble(row, "value"));
        }
    }
    // The discount maps count only when the rows add up to nothing, so a discount present in both
    // places is not counted twice.
    if (rows > 0) {
        return rows;
    }
    const double manual = manualDiscount.has_value() ? readDouble(*manualDiscount, "amount") : 0;
    const double couponDiscount = coupon.has_value() ? readDouble(*coupon, "discount") : 0;
    return manual + couponDiscount;
}

RefundPricing OrderDetail::refundPricing() const
{
    // All four arguments are doubles, so a swapped pair would go unnoticed by the compiler.
    return RefundPricing::of(subtotal(), discountAmount(), taxAmount(), total);
}

double OrderDetail::refundedValue() const
{
    double value = 0;
    for (const OrderItemDetail& line : cart) {
        // Values the returned pieces at the line price: 2 of 3 pieces at 4.50 give 9.00. The
        // order's discount and tax come in only later, through refundPricing.
        value += line.price * static_cast<double>(line.refundedQty);
    }
    return value;
}

double OrderDetail::refundedAmount() const
{
    // The totals rows are read only once something was refunded.
    const double value = refundedValue();
    return value > 0 ? refundPricing().refunded(value) : 0;
}

double OrderDetail::netTotal() const
{
    // A refund larger than the total gives 0 instead of a negative sum.
    return std::max(0.0, total - refundedAmount());
}

QString OrderDetail::customerName() const
{
    if (!customer.has_value()) {
        return QStringLiteral("Walk-In");
    }
    // The name parts come first and "name" is the fallback, the reverse of
    // CustomerModel::fromJson. The trim turns two missing parts into an empty text, so the
    // fallback is reached.
    const QString joined = (readString(*customer, "first_name") + u' ' + readString(*customer, "last_name")).trimmed();
    if (!joined.isEmpty()) {
        return joined;
    }
    const auto name = customer->find("name");
    // Only text that is not empty counts; null or a number ends in "Walk-In".
    if (name != customer->end() && name->is_string() && !name->get_ref<const std::string&>().empty()) {
        return QString::fromStdString(name->get<std::string>());
    }
    return QStringLiteral("Walk-In");
}

QString OrderDetail::telephone() const
{
    return customer.has_value() ? readString(*customer, "telephone") : QString();
}

std::optional<QString> OrderDetail::tableNumber() const
{
    // The table travels inside the customer map, so an order without that map has no table number.
    return customer.has_value() ? readOptionalTextForm(*customer, "table_number") : std::nullopt;
}
