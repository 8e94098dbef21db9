/*
 * Turns a stored `local_orders` row into a typed order and back, and derives from that order the
 * detail and summary records shown elsewhere. Reading goes column by column through small
 * converters that decide what a NULL or an oddly typed value becomes; writing puts the held values
 * back under the same column names. The lines stay as JSON text on the order and are decoded only
 * when items, refunds or a record are asked for, so a row with unreadable lines still loads and
 * fails later, at that point. Amounts paid, amounts due and the terminal are worked out by shared
 * helpers, so both records agree on them. The conversions read only the order itself, apart from
 * the clock when a creation time cannot be parsed.
 */
#include "pos/repositories/local_order_model.h"

#include "core/constants/order_statuses.h"
#include "core/utils/json_read.h"
#include "core/utils/money.h"
#include "pos/repositories/stored_order_lines.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <exception>
#include <stdexcept>

namespace {

// Reading and writing share these names, so a column cannot be spelled one way in fromMap and
// another in toMap. A new column needs an entry here, a field on the order and a line in both
// methods, otherwise its value is lost when a row is read and written back.
const QString clientUuidColumn = QStringLiteral("client_uuid");
const QString serverOrderIdColumn = QStringLiteral("server_order_id");
const QString dailySeqColumn = QStringLiteral("daily_seq");
const QString displayOrderIdColumn = QStringLiteral("display_order_id");
const QString orderTypeColumn = QStringLiteral("order_type");
const QString orderStatusColumn = QStringLiteral("order_status");
const QString paymentStatusColumn = QStringLiteral("payment_status");
const QString paymentMethodColumn = QStringLiteral("payment_method");
const QString customerIdColumn = QStringLiteral("customer_id");
const QString customerClientUuidColumn = QStringLiteral("customer_client_uuid");
const QString customerNameColumn = QStringLiteral("customer_name");
const QString customerPhoneColumn = QStringLiteral("customer_phone");
const QString subtotalColumn = QStringLiteral("subtotal");
const QString taxAmountColumn = QStringLiteral("tax_amount");
const QString discountAmountColumn = QStringLiteral("discount_amount");
const QString totalAmountColumn = QStringLiteral("total_amount");
const QString amountTenderedColumn = QStringLiteral("amount_tendered");
const QString changeDueColumn = QStringLiteral("change_due");
const QString itemsJsonColumn = QStringLiteral("items_json");
const QString paymentsJsonColumn = QStringLiteral("payments_json");
const QString kitchenStatusColumn = QStringLiteral("kitchen_status");
const QString notesColumn = QStringLiteral("notes");
const QString createdAtColumn = QStringLiteral("created_at");
const QString updatedAtColumn = QStringLiteral("updated_at");
const QString syncStatusColumn = QStringLiteral("sync_status");
const QString shiftIdColumn = QStringLiteral("shift_id");
const QString localShiftIdColumn = QStringLiteral("local_shift_id");
const QString serverShiftIdColumn = QStringLiteral("server_shift_id");
const QString otherTerminalIdColumn = QStringLiteral("other_terminal_id");

const QString offlinePrefix = QStringLiteral("#OFFLINE-");

bool isText(const QVariant& value)
{
    // The stored type must be text already: a number is refused here, although QVariant could
    // convert it.
    return !value.isNull() && value.typeId() == QMetaType::QString;
}

// Throws std::invalid_argument naming the column, which makes the whole fromMap call fail. Empty
// text passes, since only the type is checked.
QString requiredText(const SqlRow& row, const QString& column)
{
    const QVariant value = row.value(column);
    if (!isText(value)) {
        throw std::invalid_argument(QStringLiteral("The local order column %1 is not text.").arg(column).toStdString());
    }
    return value.toString();
}

std::optional<QString> optionalText(const SqlRow& row, const QString& column)
{
    const QVariant value = row.value(column);
    // Only NULL counts as absent. Empty text stays a present, empty value, and a number is turned
    // into its text, so a telephone stored as 555 reads as "555".
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

QString textOr(const SqlRow& row, const QString& column, const QString& fallback)
{
    // The fallback replaces NULL only; an empty string in the column is kept as it is.
    return optionalText(row, column).value_or(fallback);
}

// Integers stored as reals are truncated; anything that is no number is absent.
std::optional<qint64> optionalInteger(const SqlRow& row, const QString& column)
{
    const QVariant value = row.value(column);
    if (value.isNull()) {
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::Double) {
        // Truncation is toward zero, so 7.9 gives 7 and -7.9 gives -7. Infinity and NaN have no
        // integer form and become absent instead of being cast.
        const double number = std::trunc(value.toDouble());
        return std::isfinite(number) ? std::optional<qint64>(static_cast<qint64>(number)) : std::nullopt;
    }
    // Text is left to the JSON reader's decimal parser and not to QVariant's own conversion, which
    // handles the remaining types below.
    if (value.typeId() == QMetaType::QString) {
        return JsonRead::parseDecimalInteger(value.toString());
    }
    bool isNumber = false;
    const qint64 number = value.toLongLong(&isNumber);
    return isNumber ? std::optional<qint64>(number) : std::nullopt;
}

// NULL and values that do not convert to a number are both absent, which keeps them apart from a
// real 0. Rounding happens on reading, so 10.004 in the column is held as 10.00.
std::optional<double> optionalMoney(const SqlRow& row, const QString& column)
{
    const QVariant value = row.value(column);
    if (value.isNull()) {
        return std::nullopt;
    }
    bool isNumber = false;
    const double amount = value.toDouble(&isNumber);
    return isNumber ? std::optional<double>(money::round2(amount)) : std::nullopt;
}

// Despite the name this does not fail: a missing or unreadable amount counts as 0. Columns where
// absence matters, such as the tendered amount, use optionalMoney instead.
double requiredMoney(const SqlRow& row, const QString& column)
{
    return optionalMoney(row, column).value_or(0);
}

// This overload is chosen over the template below for optional text, so such text passes through
// sqlText just like the mandatory text columns. Present but empty text is still written as text,
// not as NULL.
QVariant nullable(const std::optional<QString>& value)
{
    return value ? sqlText(*value) : QVariant();
}

// Serves the optional integers and amounts; an empty QVariant is what ends up as NULL.
template <typename T> QVariant nullable(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

bool isVoided(const LocalOrderModel& order)
{
    return order.paymentStatus == PaymentStatuses::voided || order.orderStatus == OrderStatuses::canceled;
}

// The order of the checks decides the label. Any sync status other than synced takes the offline
// branch, where voiding is tested before payment: an unpaid order that was canceled reads "Voided
// [Offline]", not "Kitchen Fired [Offline]". Refunds have labels of their own only in that branch.
QString summaryStatusName(const LocalOrderModel& order)
{
    if (order.syncStatus == OrderSyncStatuses::synced) {
        if (order.orderStatus == OrderStatuses::completed) {
            return QStringLiteral("Completed");
        }
        if (order.orderStatus == OrderStatuses::inKitchen) {
            return QStringLiteral("In Kitchen");
        }
        return isVoided(order) ? QStringLiteral("Voided") : QStringLiteral("Received");
    }
    if (isVoided(order)) {
        return QStringLiteral("Voided [Offline]");
    }
    if (order.paymentStatus == PaymentStatuses::refunded) {
        return QStringLiteral("Refunded [Offline]");
    }
    if (order.paymentStatus == PaymentStatuses::partiallyRefunded) {
        return QStringLiteral("Partially Refunded [Offline]");
    }
    if (order.paymentStatus == PaymentStatuses::unpaid) {
        return QStringLiteral("Kitchen Fired [Offline]");
    }
    // Reached by every other payment status, whatever the order status says.
    return QStringLiteral("Completed [Offline]");
}

// "#OFFLINE-<terminal>-<sequence>" names the terminal that numbered the order.
std::optional<qint64> terminalIdOf(const QString& displayOrderId)
{
    if (!displayOrderId.startsWith(offlinePrefix)) {
        return std::nullopt;
    }
    // "#OFFLINE-3-101" splits into "#OFFLINE", "3" and "101", so the part at index 1 is the
    // terminal, here 3.
    const QStringList parts = displayOrderId.split(u'-');
    return parts.size() >= 2 ? JsonRead::parseDecimalInteger(parts.at(1)) : std::nullopt;
}

QDateTime parseCreatedAt(const QString& createdAt)
{
    const QDateTime parsed = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    // Text with a UTC offset is converted to local time, and text without one is taken as local
    // already. Unparsable text does not fail but yields the present moment, so the result then
    // changes from call to call.
    return parsed.isValid() ? parsed.toLocalTime() : QDateTime::currentDateTime();
}

bool isUnpaid(const LocalOrderModel& order)
{
    return order.paymentStatus == PaymentStatuses::unpaid;
}

double amountPaid(const LocalOrderModel& order)
{
    // A settled order with no tendered amount recorded is taken as paid in full.
    return isUnpaid(order) ? 0 : order.amountTendered.value_or(order.totalAmount);
}

double balanceDue(const LocalOrderModel& order)
{
    // The balance is all or nothing: the full total while unpaid, and 0 under any other payment
    // status, refunds included.
    return isUnpaid(order) ? order.totalAmount : 0;
}

Json totalsRow(const char* title, const char* code, double value)
{
    Json row;
    row["title"] = title;
    row["code"] = code;
    row["value"] = value;
    return row;
}

// The discount is listed as a negative value so that the rows add up: subtotal 100, discount 10
// and tax 9 appear as 100, -10, 9 and a total of 99. The total itself is the stored one and is not
// summed from the rows. Discount and tax rows appear only when above 0.
QList<Json> totalsRows(const LocalOrderModel& order)
{
    QList<Json> rows{totalsRow("Subtotal", "subtotal", order.subtotal)};
    if (order.discountAmount > 0) {
        rows.append(totalsRow("Discount", "discount", -order.discountAmount));
    }
    if (order.taxAmount > 0) {
        rows.append(totalsRow("Tax", "tax", order.taxAmount));
    }
    rows.append(totalsRow("Total", "total", order.totalAmount));
    return rows;
}

// What the lines' refunded units gave back.
double refundedValue(const LocalOrderModel& order, const Json& lines)
{
    // Takes lines that are already decoded, so a caller that needs them for something else as well
    // parses the JSON once.
    return order.refundPricing().refunded(StoredOrderLines::refundedSum(lines));
}

QString customerNameOf(const LocalOrderModel& order)
{
    // An empty name is treated like a missing one.
    return order.customerName && !order.customerName->isEmpty() ? *order.customerName : QStringLiteral("Walk-In");
}

Json customerBlock(const LocalOrderModel& order)
{
    Json customer;
    customer["name"] = customerNameOf(order);
    customer["telephone"] = order.customerPhone.value_or(QString());
    // The order keeps its table number in the notes.
    customer["table_number"] = order.notes;
    return customer;
}

} // namespace

// Starts from a default-constructed order and passes each field's own default as the fallback, so
// the defaults are defined only in the struct.
LocalOrderModel LocalOrderModel::fromMap(const SqlRow& row)
{
    LocalOrderModel order;
    order.clientUuid = requiredText(row, clientUuidColumn);
    order.serverOrderId = optionalInteger(row, serverOrderIdColumn);
    order.dailySeq = optionalInteger(row, dailySeqColumn).value_or(order.dailySeq);
    order.displayOrderId = textOr(row, displayOrderIdColumn, order.displayOrderId);
    order.orderType = textOr(row, orderTypeColumn, order.orderType);
    order.orderStatus = textOr(row, orderStatusColumn, order.orderStatus);
    order.paymentStatus = textOr(row, paymentStatusColumn, order.paymentStatus);
    order.paymentMethod = textOr(row, paymentMethodColumn, order.paymentMethod);
    order.customerId = optionalInteger(row, customerIdColumn);
    order.customerClientUuid = optionalText(row, customerClientUuidColumn);
    order.customerName = optionalText(row, customerNameColumn);
    order.customerPhone = optionalText(row, customerPhoneColumn);
    order.subtotal = requiredMoney(row, subtotalColumn);
    order.taxAmount = requiredMoney(row, taxAmountColumn);
    order.discountAmount = requiredMoney(row, discountAmountColumn);
    order.totalAmount = requiredMoney(row, totalAmountColumn);
    order.amountTendered = optionalMoney(row, amountTenderedColumn);
    order.changeDue = optionalMoney(row, changeDueColumn);
    // Kept as raw text and not checked here; a malformed list shows up only when the lines are
    // decoded.
    order.itemsJson = textOr(row, itemsJsonColumn, order.itemsJson);
    order.paymentsJson = optionalText(row, paymentsJsonColumn);
    order.kitchenStatus = textOr(row, kitchenStatusColumn, order.kitchenStatus);
    order.notes = optionalText(row, notesColumn);
    order.createdAt = requiredText(row, createdAtColumn);
    order.updatedAt = requiredText(row, updatedAtColumn);
    order.syncStatus = textOr(row, syncStatusColumn, order.syncStatus);
    order.shiftId = optionalInteger(row, shiftIdColumn);
    order.localShiftId = optionalInteger(row, localShiftIdColumn);
    order.serverShiftId = optionalInteger(row, serverShiftIdColumn);
    order.otherTerminalId = optionalInteger(row, otherTerminalIdColumn);
    return order;
}

// Amounts go out unrounded while fromMap rounds them, so an order holding more than 2 decimals may
// differ from itself after being stored and read again.
SqlRow LocalOrderModel::toMap() const
{
    return {
        {clientUuidColumn, sqlText(clientUuid)},
        {serverOrderIdColumn, nullable(serverOrderId)},
        {dailySeqColumn, dailySeq},
        {displayOrderIdColumn, sqlText(displayOrderId)},
        {orderTypeColumn, sqlText(orderType)},
        {orderStatusColumn, sqlText(orderStatus)},
        {paymentStatusColumn, sqlText(paymentStatus)},
        {paymentMethodColumn, sqlText(paymentMethod)},
        {customerIdColumn, nullable(customerId)},
        {customerClientUuidColumn, nullable(customerClientUuid)},
        {customerNameColumn, nullable(customerName)},
        {customerPhoneColumn, nullable(customerPhone)},
        {subtotalColumn, subtotal},
        {taxAmountColumn, taxAmount},
        {discountAmountColumn, discountAmount},
        {totalAmountColumn, totalAmount},
        {amountTenderedColumn, nullable(amountTendered)},
        {changeDueColumn, nullable(changeDue)},
        {itemsJsonColumn, sqlText(itemsJson)},
        {paymentsJsonColumn, nullable(paymentsJson)},
        {kitchenStatusColumn, sqlText(kitchenStatus)},
        {notesColumn, nullable(notes)},
        {createdAtColumn, sqlText(createdAt)},
        {updatedAtColumn, sqlText(updatedAt)},
        {syncStatusColumn, sqlText(syncStatus)},
        {shiftIdColumn, nullable(shiftId)},
        {localShiftIdColumn, nullable(localShiftId)},
        {serverShiftIdColumn, nullable(serverShiftId)},
        {otherTerminalIdColumn, nullable(otherTerminalId)},
    };
}

// Fields are replaced independently of each other: new lines do not recompute the totals, and
// `updatedAt` does not advance by itself, so the caller must pass everything that changes
// together.
LocalOrderModel LocalOrderModel::copyWith(const LocalOrderChanges& changes) const
{
    LocalOrderModel order = *this;
    order.itemsJson = changes.itemsJson.value_or(itemsJson);
    order.updatedAt = changes.updatedAt.value_or(updatedAt);
    order.subtotal = changes.subtotal.value_or(subtotal);
    order.taxAmount = changes.taxAmount.value_or(taxAmount);
    order.discountAmount = changes.discountAmount.value_or(discountAmount);
    order.totalAmount = changes.totalAmount.value_or(totalAmount);
    order.kitchenStatus = changes.kitchenStatus.value_or(kitchenStatus);
    order.syncStatus = changes.syncStatus.value_or(syncStatus);
    return order;
}

QList<OrderItemDetail> LocalOrderModel::items() const
{
    return StoredOrderLines::toDetails(StoredOrderLines::decode(itemsJson));
}

RefundPricing LocalOrderModel::refundPricing() const
{
    return RefundPricing::of(subtotal, discountAmount, taxAmount, totalAmount);
}

bool LocalOrderModel::isVoidedOrCanceled() const
{
    // Any one of these marks is enough, since the payment status and the order status are separate
    // columns.
    return paymentStatus == PaymentStatuses::voided || orderStatus == OrderStatuses::canceled
        || orderStatus == OrderStatuses::voided;
}

bool LocalOrderModel::hasServerId() const
{
    // A missing id is treated as 0, so absent, 0 and negative ids all give false.
    return serverOrderId.value_or(0) >= 1;
}

double LocalOrderModel::refundedAmount() const
{
    try {
        return refundedValue(*this, StoredOrderLines::decode(itemsJson));
    } catch (const std::exception&) {
        // Unreadable lines have refunded nothing that can be shown.
        return 0;
    }
}

// Fails when the lines cannot be decoded, because the cart is built from them.
OrderDetail LocalOrderModel::toOrderDetail() const
{
    OrderDetail detail;
    // An id of 0 stands for an order the back end has not numbered; `clientUuid` still identifies
    // it.
    detail.orderId = serverOrderId.value_or(0);
    detail.orderType = orderType;
    detail.paymentStatus = paymentStatus;
    detail.paymentMethod = paymentMethod;
    detail.total = totalAmount;
    detail.amountPaid = amountPaid(*this);
    detail.balanceDue = balanceDue(*this);
    detail.createdAt = parseCreatedAt(createdAt);
    // Here the status tells only whether the order is synced; the summary carries the more
    // detailed label.
    detail.statusName =
        syncStatus == OrderSyncStatuses::synced ? QStringLiteral("Synced") : QStringLiteral("Pending Sync");
    detail.cart = items();
    detail.customer = customerBlock(*this);
    detail.totals = totalsRows(*this);
    detail.clientUuid = clientUuid;
    detail.dailySeq = dailySeq;
    detail.terminalId = terminalIdOf(displayOrderId);
    return detail;
}

OrderSummary LocalOrderModel::toOrderSummary() const
{
    // Decoded once for both the refunded amount and the items. Unlike refundedAmount(), nothing is
    // caught here, so unreadable lines make the whole summary fail.
    const Json lines = StoredOrderLines::decode(itemsJson);
    OrderSummary summary;
    summary.orderId = serverOrderId.value_or(0);
    summary.total = totalAmount;
    summary.amountPaid = amountPaid(*this);
    summary.balanceDue = balanceDue(*this);
    summary.createdAt = parseCreatedAt(createdAt);
    summary.clientUuid = clientUuid;
    summary.dailySeq = dailySeq;
    summary.terminalId = terminalIdOf(displayOrderId);
    summary.taxAmount = taxAmount;
    // A row without a positive subtotal shows its total instead: subtotal 0 with total 12 gives
    // 12.
    summary.subtotal = subtotal > 0 ? subtotal : totalAmount;
    summary.discountAmount = discountAmount;
    summary.customerName = customerNameOf(*this);
    summary.telephone = customerPhone.value_or(QString());
    summary.tableNumber = notes;
    summary.orderType = orderType;
    summary.paymentStatus = paymentStatus;
    summary.paymentMethod = paymentMethod;
    summary.elapsedTime = QString();
    summary.refundedAmount = refundedValue(*this, lines);
    summary.items = StoredOrderLines::toDetails(lines);
    summary.itemsJson = itemsJson;
    summary.statusName = summaryStatusName(*this);
    return summary;
}
