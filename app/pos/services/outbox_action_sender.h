#pragma once

#include "core/api/api_exception.h"
#include "core/utils/json.h"
#include "pos/repositories/outbox_item.h"
#include "pos/repositories/stored_lines_read.h"
#include "pos/services/outbox_drain_plan.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ApiClient;
class OutboxRetryHolds;
class LocalCustomerRepository;
class LocalOrderRepository;
class LocalShiftRepository;
class OutboxRepository;
class PinSealer;
struct OutboxActionRoute;
struct ShiftSummary;

// Turns outbox rows into back-end requests and leaves each row with its next
// status: new orders together in one `/orders/sync` batch, every other action
// to its own endpoint. Server ids an action needs are resolved from the local
// tables first; ids the back end hands out are written back to the local
// tables and into waiting payloads.
//
// Stored PINs are opened only to build a request body; a row whose PIN cannot
// be opened is given up ("dead_letter") without being sent. A single-row POST
// carries the row's client key as its idempotency key, so a repeat after a
// lost answer changes nothing at the back end, and a 409 to that key means the
// work is already done: the row is synced, and a created customer or shift
// takes its server id from the answer or from the back end's list.
//
// Every order in a batch carries its own client key, so a 409 to a batch is
// read order by order in the same way: the orders the back end already holds
// are synced (their ids from the answer, else from the next pull of orders),
// the others are sent again.
//
// Only a refusal is ever given up (on its fifth attempt); no answer, a 5xx,
// 408 or 429, and a reply that cannot be used (a create without a usable id
// included) leave the row to be tried again. A "Retry-After" that comes with a
// 408 or 429 holds the row in `holds` until then. A 409 to a shift opening
// while the back end holds another shift open is a refusal.
//
// A row that waits for the server id of an order, shift or customer made
// here goes back to waiting until its parent row (the order's or customer's
// creation, the shift's opening) has given it; once that parent was withdrawn
// or given up, the row ends unsent instead, so nothing waits for ever.
//
// Request failures end in the rows' statuses. Only a failing read or status
// write of the local queue reaches the caller, and OwnerGone when the
// owner is destroyed during a wait.
class OutboxActionSender {
public:
    // Every collaborator must outlive `owner`; the sender stops touching them
    // once `owner` is gone.
    OutboxActionSender(const QObject& owner, OutboxRepository& outbox, ApiClient& api,
                       LocalOrderRepository& localOrders, LocalShiftRepository& localShifts,
                       LocalCustomerRepository& localCustomers, const PinSealer& pinSealer, OutboxRetryHolds& holds);

    // "order_create" rows already past the retry gate. `onAccepted`, when
    // given, runs once the back end has accepted the batch, before its answer
    // is written locally; not when the batch fails or goes row by row.
    QCoro::Task<> processBatchOrders(QList<OutboxItem> rows, std::function<void()> onAccepted = {});
    // One row of any other action type.
    QCoro::Task<> processSingleItem(OutboxItem row);
    // Whether `row` may still reach the back end: not once the parent row its
    // id would come from was withdrawn or given up. Sends nothing.
    QCoro::Task<bool> canStillBeSent(OutboxItem row);

private:
    // How the server id an action needs came out: found, still to come, or
    // never to come, so the row ends as `ending` says.
    struct Resolution {
        enum class Kind { send, defer, end };
        Kind kind = Kind::defer;
        qint64 id = 0;
        OutboxDrainPlan::Ending ending = {};
    };

    // Batch of new orders.
    QCoro::Task<> _sendBatch(QList<OutboxItem> rows, std::function<void()> onAccepted);
    // An order the reply names without a usable id is done when it is held
    // at the back end (its id comes with the next pull), else sent again.
    QCoro::Task<> _applyBatchReply(QList<OutboxItem> rows, Json reply, StoredLinesByKey linesRead,
                                   bool isHeldAtBackEnd);
    QCoro::Task<> _settleRepeatedBatch(QList<OutboxItem> batch, ApiException repeated,
                                       QCoro::Task<StoredLinesByKey> readingLines);
    QCoro::Task<> _settleUnlistedRepeat(QList<OutboxItem> batch);
    // Each row in a batch of its own, one after another.
    QCoro::Task<> _sendOneByOne(QList<OutboxItem> rows);
    QCoro::Task<> _failBatch(QList<OutboxItem> rows, QString message, std::optional<ApiException> error);
    void _holdIfAsked(const QString& clientUuid, const std::optional<ApiException>& error);

    // Single actions.
    QCoro::Task<> _sendSingle(OutboxItem row);
    QCoro::Task<Resolution> _resolve(const OutboxActionRoute& route, const QString& actionType, Json& payload);
    QCoro::Task<std::optional<OutboxItem>> _parentRow(const OutboxActionRoute& route, const Json& payload);
    QCoro::Task<std::optional<qint64>> _resolveShiftId(Json& payload);
    QCoro::Task<std::optional<ShiftSummary>> _shiftNamedBy(const Json& payload);
    QCoro::Task<std::optional<qint64>> _resolveCustomerId(Json& payload);
    QCoro::Task<std::optional<qint64>> _resolveOrderId(Json& payload);
    QCoro::Task<std::optional<qint64>> _resolveRefundOrderId(Json& payload);
    QCoro::Task<Json> _request(const OutboxActionRoute& route, qint64 id, Json body, QString clientUuid);
    QCoro::Task<> _writeBack(const OutboxActionRoute& route, Json reply, Json payload, QString clientUuid, qint64 id);
    QCoro::Task<Json> _alreadyDone(const OutboxActionRoute& route, ApiException repeated, Json payload,
                                   QString clientUuid);
    QCoro::Task<Json> _findCreatedCustomer(Json payload, QString clientUuid);
    QCoro::Task<std::optional<Json>> _findOpenShift(const char* key, Json value);

    // The payload with its PINs opened, or none after giving the row up.
    QCoro::Task<std::optional<Json>> _unsealedOrGiveUp(const OutboxItem& row);
    // Marks a row whose stored PIN cannot be opened as given up.
    QCoro::Task<> _giveUp(const OutboxItem& row);
    QCoro::Task<> _mark(QString clientUuid, QString status, std::optional<QString> errorMessage = std::nullopt);

    QPointer<const QObject> _owner;
    OutboxRepository& _outbox;
    ApiClient& _api;
    LocalOrderRepository& _localOrders;
    LocalShiftRepository& _localShifts;
    LocalCustomerRepository& _localCustomers;
    const PinSealer& _pinSealer;
    OutboxRetryHolds& _holds;
};
