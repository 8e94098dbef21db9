#pragma once

#include "core/api/api_exception.h"
#include "core/utils/json.h"
#include "pos/repositories/outbox_item.h"
#include "pos/services/outbox_id_resolver.h"
#include "pos/services/outbox_order_id_lookup.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ApiClient;
class LocalCustomerRepository;
class LocalOrderRepository;
class LocalShiftRepository;
class OutboxRepository;
class OutboxRowMarker;
class PinSealer;
struct OutboxActionRoute;

// Sends every queued action but a new order to its own endpoint, once the
// server id it needs is known (OutboxIdResolver; an order the back end took
// without naming its id is looked up there, OutboxOrderIdLookup), and writes
// the ids the back end hands out to the local tables and into waiting
// payloads. Work whose order's id never comes back is given up on its fifth
// pass with "Its order's id never came back.".
//
// Stored PINs are opened only to build a request body; a row whose PIN cannot
// be opened is given up ("dead_letter") without being sent. A POST carries the
// row's client key as its idempotency key, so a repeat after a lost answer
// changes nothing at the back end, and a 409 to that key means the work is
// already done: the row is synced, and a created customer or shift takes its
// server id from the answer or from the back end's list. A 409 to a shift
// opening while the back end holds another shift open is a refusal.
//
// Request failures end in the row's status. Only a failing read or status
// write of the local queue reaches the caller, and OwnerGone when the owner is
// destroyed during a wait.
class OutboxSingleActionSender {
public:
    // Every collaborator must outlive `owner`; the sender stops touching them
    // once `owner` is gone.
    OutboxSingleActionSender(const QObject& owner, OutboxRepository& outbox, ApiClient& api,
                             LocalOrderRepository& localOrders, LocalShiftRepository& localShifts,
                             LocalCustomerRepository& localCustomers, const PinSealer& pinSealer,
                             OutboxRowMarker& marker);

    // One row of any type but "order_create", taken for sending
    // (OutboxRowMarker::take).
    QCoro::Task<> send(OutboxItem row);
    // Whether `row` may still reach the back end: not once the parent row its
    // id would come from was withdrawn or given up. Sends nothing.
    QCoro::Task<bool> canStillBeSent(OutboxItem row);

private:
    QCoro::Task<> _sendResolved(OutboxItem row);
    QCoro::Task<bool> _lookUpOrder(OutboxItem creation);
    QCoro::Task<> _waitForOrderId(const OutboxItem& row);
    QCoro::Task<Json> _request(const OutboxActionRoute& route, qint64 id, Json body, QString clientUuid);
    QCoro::Task<> _writeBack(const OutboxActionRoute& route, Json reply, Json payload, QString clientUuid, qint64 id);
    QCoro::Task<Json> _alreadyDone(const OutboxActionRoute& route, ApiException repeated, Json payload,
                                   QString clientUuid);
    QCoro::Task<Json> _findCreatedCustomer(Json payload, QString clientUuid);
    QCoro::Task<std::optional<Json>> _findOpenShift(const char* key, Json value);
    // The payload with its PINs opened, or none after giving the row up.
    QCoro::Task<std::optional<Json>> _unsealedOrGiveUp(const OutboxItem& row);

    QPointer<const QObject> _owner;
    OutboxRepository& _outbox;
    ApiClient& _api;
    LocalOrderRepository& _localOrders;
    LocalShiftRepository& _localShifts;
    LocalCustomerRepository& _localCustomers;
    const PinSealer& _pinSealer;
    OutboxRowMarker& _marker;
    OutboxIdResolver _ids;
    OutboxOrderIdLookup _orderIds;
};
