#pragma once

#include "core/utils/json.h"
#include "pos/repositories/outbox_item.h"
#include "pos/services/outbox_drain_plan.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class LocalCustomerRepository;
class LocalOrderRepository;
class LocalShiftRepository;
class OutboxRepository;
struct ShiftSummary;

// The server id a queued action waits for before it can be sent, named by
// the queued row whose sending gives it.
struct OutboxIdNeed {
    OutboxDrainPlan::Parent parent = OutboxDrainPlan::Parent::order;
    // A refund: its order's server id as stored here wins over the one it was
    // queued with, and the order's lines give the refund's items their server
    // line ids.
    bool isRefund = false;
};

// Finds the server id of the order, shift or customer a queued action
// concerns, from the local tables: the id it was queued with, else the one
// the local row has been given since. A found id is written into the payload
// (the request body carries it); the stored row is not rewritten.
//
// A row that waits for the server id of an order, shift or customer made
// here waits until its parent row (the order's or customer's creation, the
// shift's opening) has given it; once that parent was withdrawn or given up,
// the row is to end unsent instead, so nothing waits for ever. An order whose
// creation the back end took without naming its id is to be looked up there.
class OutboxIdResolver {
public:
    // How the id came out: found, still to come, never to come (the row ends
    // as `ending` says), or to be looked up at the back end (`parent` is the
    // order's delivered creation).
    struct Resolution {
        enum class Kind { send, defer, end, lookUp };
        Kind kind = Kind::defer;
        qint64 id = 0;
        OutboxDrainPlan::Ending ending = {};
        std::optional<OutboxItem> parent = std::nullopt;
    };

    // Every collaborator must outlive `owner`; the resolver stops touching
    // them once `owner` is gone.
    OutboxIdResolver(const QObject& owner, OutboxRepository& outbox, LocalOrderRepository& localOrders,
                     LocalShiftRepository& localShifts, LocalCustomerRepository& localCustomers);

    // The id `need` names for a row of `actionType`, written into `payload`;
    // a row that needs none is sent as it is. Reads only; a failing read
    // reaches the caller.
    QCoro::Task<Resolution> resolve(std::optional<OutboxIdNeed> need, QString actionType, Json& payload);
    // The server id of the shift `payload` names, as a shift's row resolves it.
    QCoro::Task<std::optional<qint64>> shiftIdOf(Json payload);

private:
    QCoro::Task<std::optional<qint64>> _resolveId(OutboxIdNeed need, Json& payload);
    QCoro::Task<std::optional<OutboxItem>> _parentRow(OutboxDrainPlan::Parent parent, const Json& payload);
    QCoro::Task<std::optional<qint64>> _resolveShiftId(Json& payload);
    QCoro::Task<std::optional<ShiftSummary>> _shiftNamedBy(const Json& payload);
    QCoro::Task<std::optional<qint64>> _resolveCustomerId(Json& payload);
    QCoro::Task<std::optional<qint64>> _resolveOrderId(Json& payload);
    QCoro::Task<std::optional<qint64>> _resolveRefundOrderId(Json& payload);

    QPointer<const QObject> _owner;
    OutboxRepository& _outbox;
    LocalOrderRepository& _localOrders;
    LocalShiftRepository& _localShifts;
    LocalCustomerRepository& _localCustomers;
};
