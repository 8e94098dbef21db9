// OrderRepository: kitchen rounds, voids and refunds of stored orders.
#include "core/constants/order_statuses.h"
#include "core/constants/outbox_actions.h"
#include "core/constants/tenders.h"
#include "engine/while_alive.h"
#include "pos/repositories/order_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_endpoints.h"
#include "core/models/checkout_result.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/utils/clock.h"
#include "core/utils/json_read.h"
#include "core/utils/money.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/order_call.h"
#include "pos/repositories/order_checkout_draft.h"
#include "pos/repositories/order_pricing.h"
#include "pos/repositories/order_refund_rule.h"
#include "pos/repositories/order_refused.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/repositories/queued_order_work.h"
#include "pos/repositories/stored_order_lines.h"

#include <QDebug>

#include <algorithm>

namespace {

QString compact(const Json& json)
{
    return QString::fromStdString(json.dump());
}

// The outbox key of an action on an order, and the idempotency key of its
// first, online attempt: a retry from the outbox is the same request.
QString fireKey(const QString& orderClientUuid, qint64 round)
{
    return QStringLiteral("fire_%1_%2").arg(orderClientUuid).arg(round);
}

bool hasCustomer(const LocalOrderModel& order)
{
    return order.customerId.has_value() || order.customerClientUuid.has_value();
}

// One past the highest round stored, and round 2 when none is recorded.
qint64 nextRound(const LocalOrderModel& order)
{
    qint64 highest = 1;
    for (const OrderItemDetail& line : order.toOrderDetail().cart) {
        highest = std::max(highest, line.batchNumber.value_or(highest));
    }
    return highest + 1;
}

QList<CartItem> markedForRound(QList<CartItem> items, qint64 round)
{
    for (CartItem& item : items) {
        if (!item.isFired && !item.orderBatchId) {
            item = item.copyWith({.isFired = true, .orderBatchId = round, .batchNumber = round});
        }
    }
    return items;
}

FireBatchResult localRound(qint64 round, qint64 serverOrderId, QList<CartItem> items)
{
    FireBatchResult result;
    result.batchId = round;
    result.batchNumber = round;
    result.orderId = serverOrderId;
    result.items = std::move(items);
    return result;
}

Json customerBlock(const LocalOrderModel& order)
{
    if (!order.customerId) {
        return nullptr;
    }
    Json customer;
    customer["id"] = *order.customerId;
    customer["name"] = order.customerName;
    customer["phone"] = order.customerPhone;
    if (order.customerClientUuid) {
        customer["client_uuid"] = *order.customerClientUuid;
    }
    return customer;
}

// The queued creation of an order the back end has not seen, after a round.
// Keys left null here are carried over from the queued payload.
Json rewrittenCreation(const LocalOrderModel& order, const Json& cart, std::optional<qint64> sentShiftId)
{
    Json payload;
    payload["cart"] = cart;
    payload["order_type"] = order.orderType;
    payload["table_number"] = order.notes;
    payload["payment_method"] = order.paymentMethod;
    payload["amount_tendered"] = money::round2(order.amountTendered.value_or(0));
    payload["change_due"] = money::round2(order.changeDue.value_or(0));
    payload["client_uuid"] = order.clientUuid;
    payload["shift_id"] = sentShiftId;
    payload["customer"] = customerBlock(order);
    return payload;
}

// Money given back: out of the drawer for a cash order that was paid, back to
// the customer's balance for a credit sale.
TillEffects moneyBack(const LocalOrderModel& order, double amount)
{
    TillEffects till;
    const bool wasPaid =
        order.paymentStatus == PaymentStatuses::paid || order.paymentStatus == PaymentStatuses::partiallyRefunded;
    if (order.paymentMethod == Tenders::cash && wasPaid) {
        till.drawer = -amount;
    }
    if (order.paymentMethod == Tenders::khata && hasCustomer(order)) {
        till.credit = -amount;
        till.customerId = order.customerId;
        till.customerClientUuid = order.customerClientUuid;
    }
    return till;
}

// Voiding gives back what the order still holds: its total less what was
// already refunded.
TillEffects voidTill(const LocalOrderModel& order)
{
    return moneyBack(order, money::round2(std::max(0.0, order.totalAmount - order.refundedAmount())));
}

Json voidedCreation(Json queued, const OrderVoidPayload& payload, const QString& now)
{
    queued["order_status"] = OrderStatuses::canceled.toStdString();
    queued["payment_status"] = PaymentStatuses::voided.toStdString();
    queued["is_voided"] = true;
    queued["reason_note"] = payload.reasonNote;
    queued["reason_code"] = payload.reasonCode;
    queued["voided_at"] = now;
    queued["pin"] = payload.pin;
    return queued;
}

Json queuedRefund(const LocalOrderModel& order, const OrderRefundPayload& payload, double amount)
{
    Json queued = QueuedOrderWork::orderReference(order.clientUuid, order.serverOrderId);
    queued["client_uuid"] = order.clientUuid;
    queued["refund_amount"] = amount;
    queued["reason"] = payload.reasonNote;
    queued["reason_note"] = payload.reasonNote;
    QueuedOrderWork::appendMembers(queued, payload.toJson());
    return queued;
}

// The refund's outbox row, under the key its online attempt was sent with.
OutboxEntry refundEntry(const LocalOrderModel& order, const OrderRefundPayload& payload, double amount,
                        const QString& key)
{
    return {OutboxActions::orderRefund, key, queuedRefund(order, payload, amount)};
}

Json queuedOffline(double refundAmount)
{
    return Json{{"status", "queued_offline"}, {"refund_amount", refundAmount}};
}

// The back end's word on the refund, else the status worked out here.
QString refundStatusOf(const Json& reply, const QString& localStatus)
{
    const auto paymentStatus = reply.find("payment_status");
    if (paymentStatus != reply.end() && paymentStatus->is_string() && !paymentStatus->get<std::string>().empty()) {
        return QString::fromStdString(paymentStatus->get<std::string>());
    }
    const QString newStatus = JsonRead::readString(reply, "new_status").toLower();
    if (newStatus.contains(QLatin1String("partially"))) {
        return PaymentStatuses::partiallyRefunded;
    }
    if (newStatus.contains(QLatin1String("refund"))) {
        return PaymentStatuses::refunded;
    }
    return localStatus;
}

OutboxEntry voidEntry(const LocalOrderModel& order, const OrderVoidPayload& payload)
{
    return QueuedOrderWork::voidEntry(order.clientUuid, order.serverOrderId, payload);
}

// The open shift, and whether it took the order: its reports read the order,
// so what the order gives back is that shift's own business.
struct OpenShiftOfOrder {
    std::optional<ShiftRows::ActiveKeys> keys;
    bool tookTheOrder = false;
};

OpenShiftOfOrder openShiftOf(Db& database, const LocalOrderModel& order)
{
    OpenShiftOfOrder shift{ShiftRows::activeKeys(database)};
    shift.tookTheOrder =
        shift.keys && OrderRows::isShiftOrder(database, order.clientUuid, shift.keys->keys(), shift.keys->openedAt);
    return shift;
}

// Worker side: the money given back moves in the open shift's drawer, and
// cash paid for an order another shift took is kept apart there, so that
// shift's reports expect the drawer it has.
TillEffects givenBackInOpenShift(TillEffects effects, const OpenShiftOfOrder& shift)
{
    if (effects.drawer >= 0 || !shift.keys) {
        return effects;
    }
    effects.shiftRowKey = shift.keys->rowKey;
    if (!shift.tookTheOrder) {
        effects.cashForOtherShifts = -effects.drawer;
    }
    return effects;
}

// The lines a voided creation carries: the order's stored ones, else, where
// they cannot be read, those the creation was queued with.
Json linesToVoid(const LocalOrderModel& order, const Json& queued)
{
    try {
        return StoredOrderLines::decode(order.itemsJson);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("⚠️ [OrderRepository]: Voiding the lines queued, not the stored: %1")
                                    .arg(QString::fromUtf8(error.what()));
    }
    return queued.value("cart", Json::array());
}

// The queued creation an order is voided in, rewritten as a round rewrites it,
// with the order's stored lines and the total the register voided.
Json creationToVoid(const LocalOrderModel& order, const Json& queued, std::optional<qint64> sentShiftId)
{
    Json creation =
        QueuedOrderWork::withKeptKeys(rewrittenCreation(order, linesToVoid(order, queued), sentShiftId), queued);
    creation["total_amount"] = order.totalAmount;
    creation["order_total"] = order.totalAmount;
    return creation;
}

// Worker side, for an order the back end has not seen. An order of the open
// shift goes out voided in its queued creation, which first takes the order's
// stored lines (every round, as a round rewrites a waiting creation), so the
// back end voids what the register voided; the work queued on the order is
// withdrawn: a voided order is neither paid nor cooked, and the void gives back
// all its refunds did not. Not while a pass has taken that creation, or a
// settlement or round of the order: what the pass read goes out as it was, so
// the void is queued on its own behind it. Another shift's order is sold in its
// shift and voided in this one: the void is queued on its own, its work kept.
void queueLocalVoid(Db& database, const LocalOrderModel& order, const OrderVoidPayload& payload,
                    const PinSealer& sealer, const QString& now, bool isOpenShiftsOwn,
                    std::optional<qint64> sentShiftId)
{
    const std::optional<OutboxItem> queued = OutboxRows::item(database, order.clientUuid);
    if (queued && isOpenShiftsOwn && !OutboxRows::isCreationHeld(database, order.clientUuid)
        && !OutboxRows::isOrderWorkHeld(database, order.clientUuid)) {
        Json voided = voidedCreation(creationToVoid(order, queued->payload, sentShiftId), payload, now);
        OutboxRows::updatePayload(database, order.clientUuid, sealer.sealPins(std::move(voided)));
        OutboxRows::cancelQueuedOrderWork(database, order.clientUuid);
        return;
    }
    OutboxEntry entry = voidEntry(order, payload);
    entry.payload = sealer.sealPins(std::move(entry.payload));
    OutboxRows::enqueue(database, entry);
}

// A reply that cannot be read as a round counts as no reply.
QCoro::Task<FireBatchResult> roundFromReply(QCoro::Task<Json> call)
{
    co_return FireBatchResult::fromJson(co_await std::move(call));
}

} // namespace

QCoro::Task<FireBatchResult> OrderRepository::fireOrderBatch(qint64 orderId, QList<CartItem> items,
                                                             std::optional<QString> clientUuid)
{
    std::optional<LocalOrderModel> order =
        co_await whileAlive(this, _localOrders.getOrderByKey(_lookupKey(orderId, clientUuid)));
    if (order && order->isVoidedOrCanceled()) {
        throw OrderRefused(OrderRefused::voidedRound);
    }
    if (order) {
        co_return co_await _fireStoredOrder(std::move(*order), std::move(items));
    }
    const Json body{{"cart", toJsonArray(items)}};
    const Json reply = co_await whileAlive(this, _api.post(ApiEndpoints::orderFire(orderId), body, _headers()));
    co_return FireBatchResult::fromJson(reply);
}

QCoro::Task<FireBatchResult> OrderRepository::_fireStoredOrder(LocalOrderModel order, QList<CartItem> items)
{
    const qint64 round = nextRound(order);
    const QList<CartItem> marked = markedForRound(std::move(items), round);
    const Json cart = toJsonArray(marked);
    const double taxRate = co_await whileAlive(this, _localSettings.getCachedTaxRate(order.paymentMethod));
    const OrderPrice price = OrderPricing::priceRound(marked, order.discountAmount, taxRate);
    const LocalOrderModel repriced = order.copyWith({.itemsJson = compact(cart),
                                                     .updatedAt = _now(),
                                                     .subtotal = price.subtotal,
                                                     .taxAmount = price.tax,
                                                     .discountAmount = price.discount,
                                                     .totalAmount = price.total,
                                                     .kitchenStatus = KitchenStatuses::sent,
                                                     .syncStatus = OrderSyncStatuses::pending});
    if (!order.hasServerId()) {
        co_await _saveLocalRound(repriced, round, cart);
        // Named as its first round was, so every docket of the tab shows one number.
        FireBatchResult fired = localRound(round, 0, marked);
        fired.orderNumber = CheckoutResult::offlineOrderNumber(_terminalNumber(), order.dailySeq);
        co_return fired;
    }
    SavedOrder saved = co_await whileAlive(this, _localOrders.saveOrder(repriced));
    co_return co_await _sendRound(repriced, std::move(saved), round, marked);
}

// An order the back end has not seen: the round rides on its queued creation,
// unless the drain already has that creation in hand.
QCoro::Task<> OrderRepository::_saveLocalRound(LocalOrderModel order, qint64 round, Json cart)
{
    const std::optional<qint64> sentShiftId =
        _sentShiftOf(order, co_await whileAlive(this, _localShifts.getActiveShiftKeys()));
    const OutboxEntry creation{OutboxActions::orderCreate, order.clientUuid,
                               rewrittenCreation(order, cart, sentShiftId)};
    const Json queuedRound{{"order_id", 0}, {"order_client_uuid", order.clientUuid}, {"cart", cart}};
    const OutboxEntry roundEntry{OutboxActions::orderFire, fireKey(order.clientUuid, round),
                                 _pinSealer.sealPins(queuedRound)};
    const PinSealer* sealer = &_pinSealer;
    auto job = [order, creation, roundEntry, sealer, now = _now()](Db& database) {
        database.transaction([&] {
            if (OutboxRows::isCreationHeld(database, order.clientUuid)) {
                OrderRows::save(database, order, std::nullopt, *sealer, now);
                OutboxRows::enqueue(database, roundEntry);
                return;
            }
            OrderRows::save(database, order, creation, *sealer, now);
        });
    };
    co_await _database.run(*this, std::move(job));
}

QCoro::Task<FireBatchResult> OrderRepository::_sendRound(LocalOrderModel order, SavedOrder saved, qint64 round,
                                                         QList<CartItem> marked)
{
    const qint64 serverOrderId = *order.serverOrderId;
    const Json cart = toJsonArray(marked);
    const Json body{{"cart", cart}};
    const QString key = fireKey(order.clientUuid, round);
    auto outcome = co_await OrderCall::attempt(
        roundFromReply(whileAlive(this, _api.post(ApiEndpoints::orderFire(serverOrderId), body, _headers(key)))),
        "kitchen round");
    if (outcome.value) {
        co_return *outcome.value;
    }
    if (outcome.isRefused()) {
        co_await _takeBack(whileAlive(this, _localOrders.undoSaveOrder(std::move(saved))));
        throw *outcome.refusal;
    }
    const OutboxEntry queuedRound{OutboxActions::orderFire, key, Json{{"order_id", serverOrderId}, {"cart", cart}}};
    co_await _queue(queuedRound);
    co_return localRound(round, serverOrderId, std::move(marked));
}

QCoro::Task<> OrderRepository::voidOrder(OrderVoidPayload payload, std::optional<QString> clientUuid)
{
    const std::optional<LocalOrderModel> order =
        co_await whileAlive(this, _localOrders.getOrderByKey(_lookupKey(payload.orderId, clientUuid)));
    if (!order) {
        if (payload.orderId > 0) {
            co_await whileAlive(this,
                                _api.post(ApiEndpoints::orderVoid(payload.orderId), payload.toJson(), _headers()));
        }
        co_return;
    }
    // A second void must not give the money back twice.
    if (order->paymentStatus == PaymentStatuses::voided) {
        co_return;
    }
    const TillEffects till = voidTill(*order);
    if (order->hasServerId()) {
        const TillEffects applied = co_await _writeVoid(*order, till, std::nullopt);
        co_await _sendVoid(*order, std::move(payload), applied);
    } else {
        co_await _writeVoid(*order, till, std::move(payload));
    }
}

QCoro::Task<TillEffects> OrderRepository::_writeVoid(LocalOrderModel order, TillEffects effects,
                                                     std::optional<OrderVoidPayload> queued)
{
    const PinSealer* sealer = &_pinSealer;
    auto job = [order, effects, queued, sealer, now = _now()](Db& database) {
        return database.transaction([&] {
            const OpenShiftOfOrder shift = openShiftOf(database, order);
            const TillEffects applied = givenBackInOpenShift(effects, shift);
            OrderRows::updateStatus(database, order.clientUuid, PaymentStatuses::voided, OrderStatuses::canceled,
                                    std::nullopt, now);
            applied.apply(database, now);
            if (queued) {
                queueLocalVoid(database, order, *queued, *sealer, now, shift.tookTheOrder,
                               _sentShiftOf(order, shift.keys));
            }
            return applied;
        });
    };
    co_return co_await _database.run(*this, std::move(job));
}

QCoro::Task<> OrderRepository::_sendVoid(LocalOrderModel order, OrderVoidPayload payload, TillEffects effects)
{
    const qint64 serverOrderId = *order.serverOrderId;
    const Json body = payload.toJson();
    const QString key = QueuedOrderWork::voidKey(order.clientUuid);
    auto outcome = co_await OrderCall::attempt(
        whileAlive(this, _api.post(ApiEndpoints::orderVoid(serverOrderId), body, _headers(key))), "void");
    if (outcome.value) {
        co_return;
    }
    if (outcome.isRefused()) {
        co_await _takeBack(_restoreOrder(std::move(order), effects));
        throw *outcome.refusal;
    }
    const OutboxEntry queued = voidEntry(order, payload);
    co_await _queue(queued);
}

QCoro::Task<Json> OrderRepository::refundOrder(OrderRefundPayload payload, std::optional<QString> clientUuid)
{
    const std::optional<LocalOrderModel> order =
        co_await whileAlive(this, _localOrders.getOrderByKey(_lookupKey(payload.orderId, clientUuid)));
    if (!order) {
        const Json reply = co_await whileAlive(
            this, _api.post(ApiEndpoints::orderRefund(payload.orderId), payload.toJson(), _headers()));
        co_return JsonRead::objectOrEmpty(reply, "data");
    }
    const RefundOutcome outcome = OrderRefundRule::apply(*order, payload.items);
    const TillEffects till = moneyBack(*order, outcome.amount);
    if (order->hasServerId()) {
        const TillEffects applied = co_await _writeRefund(*order, outcome, till, std::nullopt);
        co_return co_await _sendRefund(*order, std::move(payload), outcome, applied);
    }
    const OutboxEntry queued = refundEntry(*order, payload, outcome.amount, _refundKey(order->clientUuid));
    co_await _writeRefund(*order, outcome, till, queued);
    co_return queuedOffline(outcome.amount);
}

QCoro::Task<TillEffects> OrderRepository::_writeRefund(LocalOrderModel order, RefundOutcome refund, TillEffects effects,
                                                       std::optional<OutboxEntry> queued)
{
    if (queued) {
        queued->payload = _pinSealer.sealPins(std::move(queued->payload));
    }
    auto job = [order, refund, effects, queued, now = _now()](Db& database) {
        return database.transaction([&] {
            const TillEffects applied = givenBackInOpenShift(effects, openShiftOf(database, order));
            applied.apply(database, now);
            OrderRows::updateStatus(database, order.clientUuid, refund.paymentStatus, std::nullopt,
                                    compact(refund.lines), now);
            if (queued) {
                OutboxRows::enqueue(database, *queued);
            }
            return applied;
        });
    };
    co_return co_await _database.run(*this, std::move(job));
}

QCoro::Task<Json> OrderRepository::_sendRefund(LocalOrderModel order, OrderRefundPayload payload, RefundOutcome refund,
                                               TillEffects effects)
{
    const QString key = _refundKey(order.clientUuid);
    auto sent = co_await OrderCall::attempt(_postRefund(*order.serverOrderId, order.clientUuid, key, payload.toJson(),
                                                        compact(refund.lines), refund.paymentStatus),
                                            "refund");
    if (sent.value) {
        co_return *sent.value;
    }
    if (sent.isRefused()) {
        co_await _takeBack(_restoreOrder(std::move(order), effects));
        throw *sent.refusal;
    }
    const OutboxEntry queued = refundEntry(order, payload, refund.amount, key);
    co_await _queue(queued);
    co_return queuedOffline(refund.amount);
}

QCoro::Task<Json> OrderRepository::_postRefund(qint64 serverOrderId, QString clientUuid, QString key, Json body,
                                               QString lines, QString localStatus)
{
    const Json reply =
        co_await whileAlive(this, _api.post(ApiEndpoints::orderRefund(serverOrderId), body, _headers(key)));
    const Json data = JsonRead::unwrapData(reply);
    co_await whileAlive(
        this, _localOrders.updateOrderStatus(clientUuid, refundStatusOf(data, localStatus), std::nullopt, lines));
    co_return data;
}

QCoro::Task<> OrderRepository::_restoreOrder(LocalOrderModel order, TillEffects effects)
{
    const PinSealer* sealer = &_pinSealer;
    auto job = [order, effects, sealer, now = _now()](Db& database) {
        database.transaction([&] {
            OrderRows::save(database, order, std::nullopt, *sealer, now);
            effects.reversed().apply(database, now);
        });
    };
    co_await _database.run(*this, std::move(job));
}

QString OrderRepository::_refundKey(const QString& orderClientUuid) const
{
    return QStringLiteral("refund_%1_%2").arg(orderClientUuid).arg(_clock.now().toMSecsSinceEpoch() * 1000);
}
