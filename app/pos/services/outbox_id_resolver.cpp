#include "pos/services/outbox_id_resolver.h"

#include "core/constants/outbox_statuses.h"
#include "core/models/shift_summary.h"
#include "engine/while_alive.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_payload.h"
#include "pos/services/refund_line_matching.h"

#include <QList>

using Parent = OutboxDrainPlan::Parent;

OutboxIdResolver::OutboxIdResolver(const QObject& owner, OutboxRepository& outbox, LocalOrderRepository& localOrders,
                                   LocalShiftRepository& localShifts, LocalCustomerRepository& localCustomers)
    : _owner(&owner)
    , _outbox(outbox)
    , _localOrders(localOrders)
    , _localShifts(localShifts)
    , _localCustomers(localCustomers)
{
}

// A row whose id can only come from a parent row that will never be sent
// would wait for ever, and hold its shift's close and every later shift with
// it: it ends instead.
QCoro::Task<OutboxIdResolver::Resolution> OutboxIdResolver::resolve(std::optional<OutboxIdNeed> need,
                                                                    QString actionType, Json& payload)
{
    if (!need) {
        co_return Resolution{Resolution::Kind::send, 0};
    }
    const std::optional<qint64> id = co_await _resolveId(*need, payload);
    if (id) {
        co_return Resolution{Resolution::Kind::send, *id};
    }
    std::optional<OutboxItem> parent = co_await _parentRow(need->parent, payload);
    if (parent) {
        if (auto ending = OutboxDrainPlan::endingFor(need->parent, actionType, parent->status)) {
            co_return Resolution{Resolution::Kind::end, 0, std::move(*ending)};
        }
        if (need->parent == Parent::order && parent->status == OutboxStatuses::synced) {
            co_return Resolution{Resolution::Kind::lookUp, 0, {}, std::move(parent)};
        }
    }
    co_return Resolution{Resolution::Kind::defer, 0};
}

QCoro::Task<std::optional<qint64>> OutboxIdResolver::shiftIdOf(Json payload)
{
    co_return co_await _resolveShiftId(payload);
}

QCoro::Task<std::optional<qint64>> OutboxIdResolver::_resolveId(OutboxIdNeed need, Json& payload)
{
    switch (need.parent) {
    case Parent::shift:
        co_return co_await _resolveShiftId(payload);
    case Parent::customer:
        co_return co_await _resolveCustomerId(payload);
    case Parent::order:
        break;
    }
    if (need.isRefund) {
        co_return co_await _resolveRefundOrderId(payload);
    }
    co_return co_await _resolveOrderId(payload);
}

// The queued row that gives the id: the creation of the order (by its client
// key) or of the customer, or the opening of the shift (by the shift's key);
// none when no such row is stored.
QCoro::Task<std::optional<OutboxItem>> OutboxIdResolver::_parentRow(Parent parent, const Json& payload)
{
    if (parent == Parent::shift) {
        const std::optional<ShiftSummary> shift = co_await _shiftNamedBy(payload);
        if (!shift || !shift->shiftUuid) {
            co_return std::nullopt;
        }
        co_return co_await whileAlive(_owner, _outbox.getShiftOpening(*shift->shiftUuid));
    }
    const std::optional<QString> key = parent == Parent::customer ? OutboxPayload::text(payload, "customer_client_uuid")
                                                                  : OutboxPayload::orderKey(payload);
    if (!key) {
        co_return std::nullopt;
    }
    co_return co_await whileAlive(_owner, _outbox.getItem(*key));
}

// A shift opened offline is only ever sent under the id the back end gave it.
QCoro::Task<std::optional<qint64>> OutboxIdResolver::_resolveShiftId(Json& payload)
{
    qint64 id = OutboxPayload::optionalInteger(payload, "shift_id")
                    .value_or(OutboxPayload::integer(payload, "departing_shift_id"));
    if (id == 0) {
        const std::optional<ShiftSummary> shift = co_await _shiftNamedBy(payload);
        if (shift && shift->serverShiftId.value_or(0) >= 1) {
            id = *shift->serverShiftId;
            payload["shift_id"] = id;
        }
    }
    co_return id >= 1 ? std::optional<qint64>(id) : std::nullopt;
}

// By the shift's key, else by its local row, else the latest shift.
QCoro::Task<std::optional<ShiftSummary>> OutboxIdResolver::_shiftNamedBy(const Json& payload)
{
    if (const std::optional<QString> shiftUuid = OutboxPayload::text(payload, "shift_uuid")) {
        co_return co_await whileAlive(_owner, _localShifts.getShiftByUuid(*shiftUuid));
    }
    if (!OutboxPayload::has(payload, "local_shift_id")) {
        co_return co_await whileAlive(_owner, _localShifts.getLastShift());
    }
    co_return co_await whileAlive(_owner, _localShifts.getShiftById(OutboxPayload::integer(payload, "local_shift_id")));
}

QCoro::Task<std::optional<qint64>> OutboxIdResolver::_resolveCustomerId(Json& payload)
{
    qint64 id = OutboxPayload::integer(payload, "customer_id");
    const std::optional<QString> customerUuid = OutboxPayload::text(payload, "customer_client_uuid");
    if (id < 1 && customerUuid) {
        const std::optional<CustomerModel> customer =
            co_await whileAlive(_owner, _localCustomers.getCustomerByUuid(*customerUuid));
        if (customer && customer->id > 0) {
            id = customer->id;
            payload["customer_id"] = id;
        }
    }
    co_return id >= 1 ? std::optional<qint64>(id) : std::nullopt;
}

QCoro::Task<std::optional<qint64>> OutboxIdResolver::_resolveOrderId(Json& payload)
{
    qint64 id = OutboxPayload::integer(payload, "order_id");
    const std::optional<QString> orderKey = OutboxPayload::orderKey(payload);
    if (id == 0 && orderKey) {
        const std::optional<LocalOrderModel> order = co_await whileAlive(_owner, _localOrders.getOrderByKey(*orderKey));
        if (order && order->hasServerId()) {
            id = *order->serverOrderId;
            payload["order_id"] = id;
        }
    }
    co_return id >= 1 ? std::optional<qint64>(id) : std::nullopt;
}

// The local order's server id wins over any id the refund was queued with;
// its lines then give the refund items their server line ids.
QCoro::Task<std::optional<qint64>> OutboxIdResolver::_resolveRefundOrderId(Json& payload)
{
    std::optional<LocalOrderModel> order;
    if (const std::optional<QString> orderKey = OutboxPayload::orderKey(payload)) {
        order = co_await whileAlive(_owner, _localOrders.getOrderByKey(*orderKey));
    }
    qint64 id = OutboxPayload::integer(payload, "order_id");
    if (order && order->hasServerId()) {
        id = *order->serverOrderId;
        payload["order_id"] = id;
        const auto items = payload.find("items");
        const QList<OrderItemDetail> lines = order->toOrderDetail().cart;
        if (items != payload.end() && items->is_array() && !lines.isEmpty()) {
            *items = RefundLineMatching::matchLines(std::move(*items), lines);
        }
    }
    co_return id >= 1 ? std::optional<qint64>(id) : std::nullopt;
}
