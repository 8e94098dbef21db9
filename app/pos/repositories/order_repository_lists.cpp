// OrderRepository: order lists, details, guest checks and coupons.
#include "pos/repositories/order_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/constants/outbox_actions.h"
#include "core/constants/server_row_key.h"
#include "core/storage/local_database_service.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/outbox_repository.h"

#include <QDebug>

namespace {

QList<OrderSummary> summariesOf(const QList<LocalOrderModel>& orders)
{
    QList<OrderSummary> summaries;
    summaries.reserve(orders.size());
    for (const LocalOrderModel& order : orders) {
        summaries.append(order.toOrderSummary());
    }
    return summaries;
}

// `data.orders` of the list reply; a reply without them lists nothing.
QList<OrderSummary> serverOrdersOf(const Json& reply)
{
    const Json data = JsonRead::objectOrEmpty(reply, "data");
    const auto orders = data.find("orders");
    QList<OrderSummary> summaries;
    // A reply whose `orders` is null or not a list counts as one without orders, so the merge goes
    // on with nothing to store instead of failing.
    if (orders == data.end() || !orders->is_array()) {
        return summaries;
    }
    for (const Json& order : *orders) {
        summaries.append(OrderSummary::fromJson(order));
    }
    return summaries;
}

// The open shift's keys when `shiftId` names it by either, whichever record
// the caller holds: its orders list whether stored before or after the back
// end numbered it, and the back end hears the id the local store holds now.
// Another shift is the back end's shift of that id.
ShiftKeys shiftKeysOf(std::optional<qint64> shiftId, const std::optional<ShiftRows::ActiveKeys>& open)
{
    // With no shift asked for, both keys stay empty: the local reads are then narrowed by
    // `shiftOpenedAt` alone and the back end is sent no shift.
    if (!shiftId) {
        return {};
    }
    // If the open shift is 3 in the local store and 41 at the back end, asking for 3 or for 41
    // gives the same keys, while 7 gives the back end's id 7 and no local key.
    if (open && open->isNamedBy(*shiftId)) {
        return open->keys();
    }
    return {std::nullopt, shiftId};
}

} // namespace

QCoro::Task<OrderLists> OrderRepository::getOrders(std::optional<QString> shiftOpenedAt, std::optional<qint64> shiftId)
{
    const ShiftKeys shift = shiftKeysOf(shiftId, co_await whileAlive(this, _localShifts.getActiveShiftKeys()));
    // Read before the merge is tried, so there is an answer when it fails at any step. It stands
    // outside the try: a failing local store reaches the caller.
    const QList<OrderSummary> local =
        summariesOf(co_await whileAlive(this, _localOrders.getOrders(shiftOpenedAt, shift)));
    try {
        co_return OrderLists::fromOrders(co_await _mergeServerOrders(shiftOpenedAt, shift));
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("⚠️ [OrderRepository]: Listing the local orders only: %1")
                                  .arg(QString::fromUtf8(error.what()));
    }
    co_return OrderLists::fromOrders(local);
}

// The result is the local store read again, not the reply, so an order the reply lacks can still
// be listed. `shiftOpenedAt` is not sent to the back end; it only narrows the local read.
QCoro::Task<QList<OrderSummary>> OrderRepository::_mergeServerOrders(std::optional<QString> shiftOpenedAt,
                                                                     ShiftKeys shift)
{
    // A shift the back end has not numbered yet is not named to it.
    Json query{{"status", "all"}};
    if (shift.serverId) {
        query["shift_id"] = *shift.serverId;
    }
    query["include_items"] = 1;
    const Json reply = co_await whileAlive(this, _api.get(QStringLiteral("/orders"), query, _headers()));
    // The upsert has to finish before the read below, or that read would miss what the reply
    // brought.
    co_await whileAlive(this, _localOrders.upsertRemoteOrders(serverOrdersOf(reply)));
    co_return summariesOf(co_await whileAlive(this, _localOrders.getOrders(shiftOpenedAt, shift)));
}

QCoro::Task<OrderDetail> OrderRepository::getOrderDetails(qint64 orderId, std::optional<QString> clientUuid)
{
    const std::optional<LocalOrderModel> order =
        co_await whileAlive(this, _localOrders.getOrderByKey(_lookupKey(orderId, clientUuid)));
    // A row with lines is the answer without a request, even if the back end's copy has changed
    // since.
    if (order && !order->items().isEmpty()) {
        // `_localDetail` holds a reference to the row, which lives in this coroutine's frame;
        // awaiting the call here keeps the row alive until it is done.
        auto local = _localDetail(*order);
        co_return co_await std::move(local);
    }
    // An id below 1 names nothing at the back end, so no request is made: a row without lines is
    // shown as it is, and with no row the 404 is raised here.
    if (orderId < 1) {
        if (order) {
            auto local = _localDetail(*order);
            co_return co_await std::move(local);
        }
        throw ApiException(QStringLiteral("ORDER_NOT_FOUND"),
                           QStringLiteral("Order details not found locally or on server."), 404);
    }
    try {
        const Json reply =
            co_await whileAlive(this, _api.get(QStringLiteral("/orders/%1").arg(orderId), Json::object(), _headers()));
        const OrderDetail detail = OrderDetail::fromJson(reply);
        // The lines go under the stored row's own key when there is one, whatever key the caller
        // gave. With no row and an empty `clientUuid`, order 57 is stored under
        // `ServerRowKey::of(57)`.
        const QString key = order ? order->clientUuid
                                  : (clientUuid && !clientUuid->isEmpty() ? *clientUuid : ServerRowKey::of(orderId));
        co_await whileAlive(this, _localOrders.updateOrderItems(detail.cart, key, orderId));
        co_return detail;
    } catch (const std::exception& error) {
        // Without a row there is nothing to fall back on, so the caller gets the original
        // exception. With one, a failed request, an unreadable reply or a failed write all lead to
        // the row without lines.
        if (!order) {
            throw;
        }
        qDebug().noquote() << QStringLiteral("⚠️ [OrderRepository]: Showing the local details of an order: %1")
                                  .arg(QString::fromUtf8(error.what()));
    }
    // Awaited after the handler because C++ allows no co_await inside a catch block.
    auto local = _localDetail(*order);
    co_return co_await std::move(local);
}

// The order row keeps no coupon or manual discount: the payload queued to
// create the order does, so a ticket recalled from this terminal keeps them.
QCoro::Task<OrderDetail> OrderRepository::_localDetail(const LocalOrderModel& order)
{
    OrderDetail detail = order.toOrderDetail();
    // The job carries its own copy of the key, so it does not depend on `order` while the database
    // runs it.
    auto lookup = [clientUuid = order.clientUuid](Db& database) { return OutboxRows::item(database, clientUuid); };
    const std::optional<OutboxItem> creation = co_await _database.run(*this, std::move(lookup));
    // A creation is queued under the order's client key itself. When no row has that key, or its
    // action is another, the detail goes back without a coupon or manual discount from here.
    if (!creation || creation->actionType != OutboxActions::orderCreate) {
        co_return detail;
    }
    detail.coupon = JsonRead::readOptionalObject(creation->payload, "coupon");
    detail.manualDiscount = JsonRead::readOptionalObject(creation->payload, "manual_discount");
    co_return detail;
}

// Nothing local stands in for this bill: a failed request reaches the caller as an exception.
QCoro::Task<Json> OrderRepository::provisionalBill(qint64 orderId)
{
    const Json reply = co_await whileAlive(
        this, _api.post(QStringLiteral("/orders/%1/provisional-bill").arg(orderId), std::nullopt, _headers()));
    co_return JsonRead::objectOrEmpty(reply, "data");
}

QCoro::Task<Json> OrderRepository::validateCoupon(QString code, std::optional<qint64> customerId, QString orderType,
                                                  double subtotal)
{
    // Blanks around a typed code are dropped, so " SAVE10 " is sent as "SAVE10".
    Json body{{"code", code.trimmed()}, {"subtotal", subtotal}, {"order_type", orderType}};
    // Without a customer the key is left out of the body rather than sent as null.
    if (customerId) {
        body["customer_id"] = *customerId;
    }
    const Json reply = co_await whileAlive(this, _api.post(QStringLiteral("/coupons/validate"), body));
    // The verdict may refer into `reply`, so `reply` has to stay a named local that outlives it.
    const Json& verdict = JsonRead::unwrapData(reply);
    // Callers rely on getting a map, so a verdict of another kind, such as a list or null, is
    // raised as a type error instead of being handed on.
    if (!verdict.is_object()) {
        JsonRead::throwTypeError(verdict, "object");
    }
    co_return verdict;
}
