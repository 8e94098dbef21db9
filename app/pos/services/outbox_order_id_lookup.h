#pragma once

#include "core/utils/json.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ApiClient;
class LocalOrderRepository;
class OutboxRepository;

// Finds the server id of an order the back end took without naming it (a
// batch answered 409 without a result for it) in the back end's list of the
// order's shift, by the order's client key, and writes it as a batch answer
// would have: on the local order and its lines' server ids, and into the
// order's refunds still waiting. The order is never sent again for it.
class OutboxOrderIdLookup {
public:
    // Every collaborator must outlive `owner`; the lookup stops touching them
    // once `owner` is gone.
    OutboxOrderIdLookup(const QObject& owner, ApiClient& api, OutboxRepository& outbox,
                        LocalOrderRepository& localOrders);

    // Whether the order was found (and its id written). `shiftId`: the back
    // end's id of the order's shift; without one the back end's whole list is
    // read. A failed request or write reaches the caller.
    QCoro::Task<bool> find(QString orderClientUuid, std::optional<qint64> shiftId);

private:
    QPointer<const QObject> _owner;
    ApiClient& _api;
    OutboxRepository& _outbox;
    LocalOrderRepository& _localOrders;
};
