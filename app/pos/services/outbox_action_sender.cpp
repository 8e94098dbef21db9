#include "pos/services/outbox_action_sender.h"

#include "core/api/api_client.h"
#include "core/api/api_endpoints.h"
#include "core/api/api_exception.h"
#include "core/api/reply_id.h"
#include "core/constants/outbox_actions.h"
#include "core/constants/outbox_statuses.h"
#include "core/constants/server_row_key.h"
#include "core/models/shift_summary.h"
#include "core/storage/pin_sealer.h"
#include "core/utils/json_read.h"
#include "core/utils/off_loop.h"
#include "core/utils/while_alive.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_drain_plan.h"
#include "pos/services/outbox_payload.h"
#include "pos/services/outbox_retry_holds.h"
#include "pos/services/refund_line_matching.h"

#include <QDebug>
#include <QHash>

#include <exception>
#include <stdexcept>
#include <vector>

// Where one action type goes and what it needs and gives back.
struct OutboxActionRoute {
    // Which server id the action waits for before it can be sent.
    enum class ParentId { none, shift, customer, order, refundOrder };
    // What the back end's answer gives the local tables.
    enum class WriteBack { none, openedShift, createdCustomer, incomingShift, settledOrder };

    QString actionType;
    ParentId parent;
    bool isPut; // PUT requests carry no extra headers
    QString (*path)(qint64 id);
    Json (*body)(Json payload);
    WriteBack writeBack;
};

namespace {

using ParentId = OutboxActionRoute::ParentId;
using WriteBack = OutboxActionRoute::WriteBack;

const QString unopenablePinMessage = QStringLiteral("Stored PIN cannot be unsealed.");
const QString batchFailedMessage = QStringLiteral("Sync failed");
const QString unnumberedOrderMessage = QStringLiteral("The back end's answer gave this order no id.");
const QString idNotFoundMessage = QStringLiteral("Already done at the back end; its id is not known yet.");
const QString currentShiftPath = QStringLiteral("/shifts/current");
const QString ordersSyncPath = QStringLiteral("/orders/sync");
const QString idempotencyHeader = QStringLiteral("X-Idempotency-Key");
const QString defaultWasteReason = QStringLiteral("End of Day Waste");

// A refusal on the fifth attempt (retry count 4 before it) gives the row up.
constexpr int deadLetterFromRetryCount = 4;

void logInfo(const QString& text)
{
    qDebug().noquote() << QStringLiteral("📤 [OutboxSyncService]: ") + text;
}

void logWarning(const QString& text)
{
    qWarning().noquote() << QStringLiteral("⚠️ [OutboxSyncService]: ") + text;
}

// The status a row takes after its send failed: a refusal is given up on its
// fifth attempt, anything else (no answer, a 5xx, 408 or 429, a reply that
// cannot be used) is tried again for as long as it takes.
QString statusAfterFailure(const std::optional<ApiException>& error, int retryCount)
{
    return error && error->isVerdict() && retryCount >= deadLetterFromRetryCount ? OutboxStatuses::deadLetter
                                                                                 : OutboxStatuses::failed;
}

QString shiftsPath(qint64)
{
    return QStringLiteral("/shifts");
}

QString customersPath(qint64)
{
    return QStringLiteral("/customers");
}

Json payloadAsBody(Json payload)
{
    return payload;
}

// The back end learns whom the edit concerns from the path.
Json customerUpdateBody(Json payload)
{
    for (const char* key : {"customer_id", "customer_client_uuid", "client_uuid", "is_offline"}) {
        payload.erase(key);
    }
    return payload;
}

// When the shift ended here: sent late, the back end would date it on arrival.
Json withEndTime(Json body, const Json& payload)
{
    if (OutboxPayload::has(payload, "timestamp")) {
        body["timestamp"] = payload.at("timestamp");
    }
    return body;
}

Json wasteBody(Json payload)
{
    const Json reason =
        OutboxPayload::has(payload, "reason_note") ? payload.at("reason_note") : Json(defaultWasteReason);
    const Json managerPin = OutboxPayload::has(payload, "manager_pin") ? payload.at("manager_pin") : Json();
    return withEndTime(Json{{"reason_note", reason}, {"manager_pin", managerPin}}, payload);
}

// The incoming cashier's own PIN; older rows hold it only as "manager_pin".
Json handoverBody(Json payload)
{
    const Json incomingStaffId =
        OutboxPayload::has(payload, "incoming_staff_id") ? payload.at("incoming_staff_id") : Json();
    Json pin;
    for (const char* key : {"incoming_staff_pin", "manager_pin"}) {
        if (OutboxPayload::has(payload, key)) {
            pin = JsonRead::textForm(payload.at(key)).trimmed();
            break;
        }
    }
    return withEndTime(Json{{"incoming_staff_id", incomingStaffId}, {"incoming_staff_pin", pin}}, payload);
}

const OutboxActionRoute routes[] = {
    {OutboxActions::shiftOpen, ParentId::none, false, &shiftsPath, &payloadAsBody, WriteBack::openedShift},
    {OutboxActions::customerCreate, ParentId::none, false, &customersPath, &payloadAsBody, WriteBack::createdCustomer},
    {OutboxActions::customerUpdate, ParentId::customer, true, &ApiEndpoints::customerDetails, &customerUpdateBody,
     WriteBack::none},
    {OutboxActions::cashDrop, ParentId::shift, false, &ApiEndpoints::shiftCashDrops, &payloadAsBody, WriteBack::none},
    {OutboxActions::shiftClose, ParentId::shift, false, &ApiEndpoints::shiftClose, &payloadAsBody, WriteBack::none},
    {OutboxActions::shiftCloseWaste, ParentId::shift, false, &ApiEndpoints::shiftCloseWaste, &wasteBody,
     WriteBack::none},
    {OutboxActions::shiftHandover, ParentId::shift, false, &ApiEndpoints::shiftHandover, &handoverBody,
     WriteBack::incomingShift},
    {OutboxActions::khataSettle, ParentId::customer, false, &ApiEndpoints::customerKhataSettle, &payloadAsBody,
     WriteBack::none},
    {OutboxActions::orderVoid, ParentId::order, false, &ApiEndpoints::orderVoid, &payloadAsBody, WriteBack::none},
    {OutboxActions::orderRefund, ParentId::refundOrder, false, &ApiEndpoints::orderRefund, &payloadAsBody,
     WriteBack::none},
    {OutboxActions::orderCheckout, ParentId::order, false, &ApiEndpoints::orderSettle, &payloadAsBody,
     WriteBack::settledOrder},
    {OutboxActions::orderFire, ParentId::order, false, &ApiEndpoints::orderFire, &payloadAsBody, WriteBack::none},
};

// The route of a single action; none for a new order, which goes in a batch.
const OutboxActionRoute* findRoute(const QString& actionType)
{
    for (const OutboxActionRoute& route : routes) {
        if (actionType == route.actionType) {
            return &route;
        }
    }
    return nullptr;
}

const OutboxActionRoute& routeFor(const QString& actionType)
{
    if (const OutboxActionRoute* route = findRoute(actionType)) {
        return *route;
    }
    throw std::invalid_argument("No back-end route for outbox action " + actionType.toStdString());
}

// The queued row the id comes from: a refund's order, as any order's, from
// its creation. Asked only of actions that wait for an id.
OutboxDrainPlan::Parent parentOf(ParentId parent)
{
    switch (parent) {
    case ParentId::shift:
        return OutboxDrainPlan::Parent::shift;
    case ParentId::customer:
        return OutboxDrainPlan::Parent::customer;
    case ParentId::none:
    case ParentId::order:
    case ParentId::refundOrder:
        break;
    }
    return OutboxDrainPlan::Parent::order;
}

QString parentName(ParentId parent)
{
    switch (parent) {
    case ParentId::shift:
        return QStringLiteral("shift");
    case ParentId::customer:
        return QStringLiteral("customer");
    default:
        return QStringLiteral("parent order");
    }
}

// The order a queued action concerns, by its client key.
std::optional<QString> orderKeyOf(const Json& payload)
{
    if (auto key = OutboxPayload::text(payload, "order_client_uuid")) {
        return key;
    }
    return OutboxPayload::text(payload, "client_uuid");
}

// An order the back end already numbered needs no batch.
bool isServerOrder(const OutboxItem& row)
{
    return ServerRowKey::isServerRow(row.clientUuid) || OutboxPayload::integer(row.payload, "order_id") > 0;
}

// "shift" → "id", else the reply's own "id". A reply without a usable id is
// not a success (ReplyId).
qint64 shiftIdOf(const Json& reply)
{
    const Json* shift = reply.is_object() ? JsonRead::findObject(reply, "shift") : nullptr;
    if (shift != nullptr) {
        if (const std::optional<qint64> id = ReplyId::optional(*shift, "id")) {
            return *id;
        }
    }
    return ReplyId::required(reply, "id");
}

qint64 customerIdOf(const Json& reply)
{
    const Json* customer = reply.is_object() ? JsonRead::findObject(reply, "customer") : nullptr;
    return ReplyId::required(customer != nullptr ? *customer : reply, {"id", "customer_id"});
}

// Whether a 409's details carry the created record's id (or the record).
bool namesAnId(const Json& details)
{
    for (const char* key : {"id", "customer_id", "shift", "customer"}) {
        if (OutboxPayload::has(details, key)) {
            return true;
        }
    }
    return false;
}

// The batch answer's entries by client key, pointing into `reply`; a later
// entry for a key wins.
QHash<QString, const Json*> batchEntries(const Json& reply)
{
    QHash<QString, const Json*> entries;
    const Json* results = JsonRead::find(reply, {"results", "synced_orders"});
    if (results == nullptr) {
        return entries;
    }
    if (!results->is_array()) {
        JsonRead::throwTypeError(*results, "array");
    }
    for (const Json& entry : *results) {
        std::optional<QString> key = OutboxPayload::text(entry, "client_uuid");
        if (!key) {
            key = OutboxPayload::text(entry, "clientUuid");
        }
        if (key) {
            entries.insert(*key, &entry);
        }
    }
    return entries;
}

ApiHeaders idempotencyHeaders(const QString& clientUuid)
{
    ApiHeaders headers;
    headers.set(idempotencyHeader, clientUuid);
    return headers;
}

Json batchBody(Json orders)
{
    Json body;
    body["orders"] = std::move(orders);
    return body;
}

QString entryStatus(const Json& entry)
{
    const Json* status = JsonRead::find(entry, "status");
    return status == nullptr ? OutboxStatuses::synced : JsonRead::textForm(*status);
}

// An order the back end holds is synced without its id: the next pull of
// orders brings it, found by the order's client key.
void logHeldWithoutId(const QString& clientUuid)
{
    logInfo(QStringLiteral("Order %1 already done at the back end; its id comes with the next pull.").arg(clientUuid));
}

// The entries a 409 to the batch lists; none when it lists nothing readable.
QHash<QString, const Json*> repeatedEntries(const Json& details)
{
    try {
        return batchEntries(details);
    } catch (const Json::exception&) {
        return {};
    }
}

// "synced" and "duplicate" (the back end already had it) are accepted, under
// the server id the entry names. An order a 200 does not number (no entry, no
// usable id) is not recorded as sent: it is tried again, and the back end
// answers a repeat "duplicate" with its id. One a 409 lists as held is done
// all the same; its id comes with the next pull. A refused order is given up
// on its fifth attempt. Fails on an entry of the wrong shape.
OrderBatchOutcome outcomeOf(const OutboxItem& row, const Json* entry, bool isHeldAtBackEnd)
{
    OrderBatchOutcome outcome;
    outcome.clientUuid = row.clientUuid;
    outcome.status = OutboxStatuses::synced;
    const QString status = entry == nullptr ? OutboxStatuses::synced : entryStatus(*entry);
    if (status != OutboxStatuses::synced && status != QLatin1String("duplicate")) {
        outcome.errorMessage = OutboxPayload::text(*entry, "error").value_or(batchFailedMessage);
        outcome.status =
            row.retryCount >= deadLetterFromRetryCount ? OutboxStatuses::deadLetter : OutboxStatuses::failed;
        logWarning(QStringLiteral("Order %1 was not accepted: %2").arg(row.clientUuid, *outcome.errorMessage));
        return outcome;
    }
    try {
        outcome.serverOrderId = ReplyId::required(entry == nullptr ? Json() : *entry, {"server_order_id", "order_id"});
    } catch (const ApiException&) {
        if (isHeldAtBackEnd) {
            logHeldWithoutId(row.clientUuid);
            return outcome;
        }
        outcome.errorMessage = unnumberedOrderMessage;
        outcome.status = OutboxStatuses::failed;
        logWarning(QStringLiteral("Order %1: %2").arg(row.clientUuid, unnumberedOrderMessage));
        return outcome;
    }
    outcome.lineItems = JsonRead::readArray(*entry, "line_items");
    return outcome;
}

// A batch as it goes: the orders with their PINs opened, and the rows they
// came from; rows whose PINs cannot be opened are set apart.
struct PreparedBatch {
    Json orders = Json::array();
    QList<OutboxItem> rows;
    QList<OutboxItem> unopenable;
};

// Copies every payload: for a batch of two hundred orders that holds a thread
// for milliseconds, so it runs off the event loop (values in, values out).
PreparedBatch prepareBatch(QList<OutboxItem> rows, const PinSealer& pinSealer)
{
    PreparedBatch prepared;
    for (OutboxItem& row : rows) {
        Json order;
        try {
            order = pinSealer.unsealPins(row.payload);
        } catch (const SealedPinError&) {
            prepared.unopenable.append(std::move(row));
            continue;
        }
        order["client_uuid"] = row.clientUuid;
        order["is_offline_sync"] = true;
        prepared.orders.push_back(std::move(order));
        prepared.rows.append(std::move(row));
    }
    return prepared;
}

} // namespace

OutboxActionSender::OutboxActionSender(const QObject& owner, OutboxRepository& outbox, ApiClient& api,
                                       LocalOrderRepository& localOrders, LocalShiftRepository& localShifts,
                                       LocalCustomerRepository& localCustomers, const PinSealer& pinSealer,
                                       OutboxRetryHolds& holds)
    : _owner(&owner)
    , _outbox(outbox)
    , _api(api)
    , _localOrders(localOrders)
    , _localShifts(localShifts)
    , _localCustomers(localCustomers)
    , _pinSealer(pinSealer)
    , _holds(holds)
{
}

QCoro::Task<> OutboxActionSender::processBatchOrders(QList<OutboxItem> rows, std::function<void()> onAccepted)
{
    QList<OutboxItem> batch;
    for (OutboxItem& row : rows) {
        if (!isServerOrder(row)) {
            batch.append(std::move(row));
            continue;
        }
        logInfo(
            QStringLiteral("Self-healing outbox item %1: already a server order. Marking synced.").arg(row.clientUuid));
        co_await _mark(row.clientUuid, OutboxStatuses::synced);
    }
    if (!batch.isEmpty()) {
        co_await _sendBatch(std::move(batch), std::move(onAccepted));
    }
}

QCoro::Task<> OutboxActionSender::_sendBatch(QList<OutboxItem> rows, std::function<void()> onAccepted)
{
    QStringList sent;
    for (const OutboxItem& row : rows) {
        sent.append(row.clientUuid);
    }
    // The rows are marked "syncing" while their payloads are copied: both end
    // before anything is sent. A row whose PINs cannot be opened is given up
    // right after its mark.
    const PinSealer* pinSealer = &_pinSealer;
    auto prepare = [rows = std::move(rows), pinSealer]() mutable { return prepareBatch(std::move(rows), *pinSealer); };
    QCoro::Task<PreparedBatch> preparing = offLoop(std::move(prepare));
    co_await whileAlive(_owner, _outbox.markStatuses(sent, OutboxStatuses::syncing));
    PreparedBatch prepared = co_await whileAlive(_owner, std::move(preparing));
    for (const OutboxItem& row : prepared.unopenable) {
        co_await _giveUp(row);
    }
    QList<OutboxItem> batch = std::move(prepared.rows);
    Json orders = std::move(prepared.orders);
    if (batch.isEmpty()) {
        co_return;
    }
    // The orders' lines are read while the batch is on its way (a row given
    // up above has none applied; reading it costs nothing worth a second list).
    QCoro::Task<StoredLinesByKey> readingLines = _localOrders.readStoredLines(std::move(sent));
    std::optional<ApiException> apiFailure;
    QString failure;
    try {
        Json reply = co_await whileAlive(_owner, _api.post(ordersSyncPath, batchBody(std::move(orders))));
        if (onAccepted) {
            onAccepted();
        }
        StoredLinesByKey linesRead = co_await whileAlive(_owner, std::move(readingLines));
        co_await _applyBatchReply(batch, std::move(reply), std::move(linesRead), false);
        co_return;
    } catch (const ApiException& error) {
        apiFailure = error;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!apiFailure) {
        logWarning(QStringLiteral("Batch order sync network error: %1").arg(failure));
        co_await _failBatch(batch, failure, std::nullopt);
        co_return;
    }
    const QString status = apiFailure->status() ? QString::number(*apiFailure->status()) : QStringLiteral("null");
    logWarning(QStringLiteral("Batch order sync API error: %1 (status: %2)").arg(apiFailure->message(), status));
    if (apiFailure->kind() == ApiException::Kind::repeatedKey) {
        co_await _settleRepeatedBatch(std::move(batch), *apiFailure, std::move(readingLines));
        co_return;
    }
    if (apiFailure->isVerdict() && batch.size() >= 2) {
        // One refused order must not hold back the others: each goes alone.
        logWarning(QStringLiteral("D2-03: Unpacking batch of %1 orders to isolate poison pill 422 error...")
                       .arg(batch.size()));
        co_await _sendOneByOne(batch);
        co_return;
    }
    co_await _failBatch(batch, apiFailure->message(), apiFailure);
}

// Every entry is read before anything is written, then the whole answer is
// written in one transaction.
QCoro::Task<> OutboxActionSender::_applyBatchReply(QList<OutboxItem> rows, Json reply, StoredLinesByKey linesRead,
                                                   bool isHeldAtBackEnd)
{
    const QHash<QString, const Json*> entries = batchEntries(JsonRead::unwrapData(reply));
    QList<OrderBatchOutcome> outcomes;
    // Read as const: the caller still shares the rows, and a detach would copy
    // every payload.
    for (const OutboxItem& row : std::as_const(rows)) {
        outcomes.append(outcomeOf(row, entries.value(row.clientUuid, nullptr), isHeldAtBackEnd));
    }
    co_await whileAlive(_owner, _localOrders.applyBatchOutcomes(std::move(outcomes), std::move(linesRead)));
}

// A 409 to the batch: every order in it carries its own client key, and the
// back end already holds some of them, sent before (by an earlier pass whose
// answer was lost, or by the counter). The orders its answer lists are
// settled as a batch answer settles them, and the others, which it did not
// take, go again in a batch of their own. An answer that lists none of them is
// read order by order. No order is ever given up for a 409.
QCoro::Task<> OutboxActionSender::_settleRepeatedBatch(QList<OutboxItem> batch, ApiException repeated,
                                                       QCoro::Task<StoredLinesByKey> readingLines)
{
    const Json details = repeated.details().value_or(Json::object());
    const QHash<QString, const Json*> entries = repeatedEntries(details);
    QList<OutboxItem> held;
    QList<OutboxItem> others;
    for (OutboxItem& row : batch) {
        (entries.contains(row.clientUuid) ? held : others).append(std::move(row));
    }
    if (held.isEmpty()) {
        co_await _settleUnlistedRepeat(std::move(others));
        co_return;
    }
    logInfo(QStringLiteral("%1 of %2 orders already done at the back end; the others go again.")
                .arg(held.size())
                .arg(held.size() + others.size()));
    StoredLinesByKey linesRead = co_await whileAlive(_owner, std::move(readingLines));
    co_await _applyBatchReply(std::move(held), details, std::move(linesRead), true);
    if (!others.isEmpty()) {
        co_await processBatchOrders(std::move(others));
    }
}

// A 409 that does not say which orders the back end holds: each order goes
// alone to learn it, and a 409 to one order alone means the back end holds
// it. That order is done; its server id comes with the next pull of orders,
// which finds it by its client key.
QCoro::Task<> OutboxActionSender::_settleUnlistedRepeat(QList<OutboxItem> batch)
{
    if (batch.size() >= 2) {
        co_await _sendOneByOne(std::move(batch));
        co_return;
    }
    const QString clientUuid = batch.first().clientUuid;
    logHeldWithoutId(clientUuid);
    co_await _mark(clientUuid, OutboxStatuses::synced);
}

QCoro::Task<> OutboxActionSender::_sendOneByOne(QList<OutboxItem> rows)
{
    for (const OutboxItem& row : std::as_const(rows)) {
        co_await processBatchOrders(QList<OutboxItem>(1, row));
    }
}

QCoro::Task<> OutboxActionSender::_failBatch(QList<OutboxItem> rows, QString message, std::optional<ApiException> error)
{
    for (const OutboxItem& row : std::as_const(rows)) {
        _holdIfAsked(row.clientUuid, error);
        co_await _mark(row.clientUuid, statusAfterFailure(error, row.retryCount), message);
    }
}

QCoro::Task<> OutboxActionSender::processSingleItem(OutboxItem row)
{
    std::optional<OutboxItem> current = co_await whileAlive(_owner, _outbox.getItem(row.clientUuid));
    const OutboxItem item = current.value_or(std::move(row));
    co_await _mark(item.clientUuid, OutboxStatuses::syncing);
    std::optional<ApiException> apiFailure;
    QString failure;
    try {
        co_await _sendSingle(item);
        co_return;
    } catch (const ApiException& error) {
        apiFailure = error;
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    logWarning(QStringLiteral("%1 %2 failed: %3").arg(item.actionType, item.clientUuid, failure));
    _holdIfAsked(item.clientUuid, apiFailure);
    co_await _mark(item.clientUuid, statusAfterFailure(apiFailure, item.retryCount), failure);
}

void OutboxActionSender::_holdIfAsked(const QString& clientUuid, const std::optional<ApiException>& error)
{
    if (error && error->kind() == ApiException::Kind::transient && error->retryAfter()) {
        _holds.holdAfter(clientUuid, *error->retryAfter());
    }
}

QCoro::Task<> OutboxActionSender::_sendSingle(OutboxItem row)
{
    const OutboxActionRoute& route = routeFor(row.actionType);
    const Resolution resolution = co_await _resolve(route, row.actionType, row.payload);
    if (resolution.kind == Resolution::Kind::defer) {
        co_await _mark(row.clientUuid, OutboxStatuses::pending);
        logInfo(QStringLiteral("Deferring %1: %2 not yet assigned server ID.")
                    .arg(row.actionType, parentName(route.parent)));
        co_return;
    }
    if (resolution.kind == Resolution::Kind::end) {
        logInfo(QStringLiteral("%1 %2 ends %3, unsent: its %4 will never reach the back end.")
                    .arg(row.actionType, row.clientUuid, resolution.ending.status, parentName(route.parent)));
        co_await _mark(row.clientUuid, resolution.ending.status, resolution.ending.message);
        co_return;
    }
    std::optional<Json> unsealed = co_await _unsealedOrGiveUp(row);
    if (!unsealed) {
        co_return;
    }
    Json reply;
    std::optional<ApiException> repeated;
    try {
        reply = co_await _request(route, resolution.id, route.body(std::move(*unsealed)), row.clientUuid);
    } catch (const ApiException& error) {
        // A 409 to the key this row was first sent under: the back end already
        // did the work, and its ids are learnt from the answer or looked up.
        if (error.kind() != ApiException::Kind::repeatedKey || route.isPut) {
            throw;
        }
        repeated = error;
    }
    if (repeated) {
        reply = co_await _alreadyDone(route, *repeated, row.payload, row.clientUuid);
        logInfo(QStringLiteral("%1 %2 already done at the back end.").arg(row.actionType, row.clientUuid));
    }
    co_await _writeBack(route, JsonRead::unwrapData(reply), row.payload, row.clientUuid, resolution.id);
    co_await _mark(row.clientUuid, OutboxStatuses::synced);
}

// What the back end knows of a request it already did: the ids its 409 names,
// else, for a created customer or shift, the record found in the list it
// belongs to. Not found, the row is tried again later (and asks again); but a
// back end that answers an opening with another shift open (the close before
// it never reached it) turned the opening down, and the 409 counts as a
// refusal.
QCoro::Task<Json> OutboxActionSender::_alreadyDone(const OutboxActionRoute& route, ApiException repeated, Json payload,
                                                   QString clientUuid)
{
    const Json details = repeated.details().value_or(Json::object());
    if (namesAnId(details)) {
        co_return details;
    }
    // Values are named before they are awaited on (GCC 12 destroys a
    // temporary inside a co_await expression twice).
    switch (route.writeBack) {
    case WriteBack::createdCustomer:
        co_return co_await _findCreatedCustomer(std::move(payload), std::move(clientUuid));
    case WriteBack::openedShift: {
        const Json shiftUuid = clientUuid;
        std::optional<Json> opened = co_await _findOpenShift("shift_uuid", shiftUuid);
        if (!opened) {
            throw repeated;
        }
        co_return std::move(*opened);
    }
    case WriteBack::incomingShift: {
        const Json incomingStaffId =
            OutboxPayload::has(payload, "incoming_staff_id") ? payload.at("incoming_staff_id") : Json();
        std::optional<Json> incoming = co_await _findOpenShift("user_id", incomingStaffId);
        if (!incoming) {
            throw ApiException::unreadableReply(idNotFoundMessage);
        }
        co_return std::move(*incoming);
    }
    case WriteBack::none:
    case WriteBack::settledOrder:
        break;
    }
    co_return details;
}

// A customer created under this row's key carries it as its client key.
QCoro::Task<Json> OutboxActionSender::_findCreatedCustomer(Json payload, QString clientUuid)
{
    const std::optional<QString> telephone = OutboxPayload::text(payload, "telephone");
    const std::optional<QString> search = telephone ? telephone : OutboxPayload::text(payload, "name");
    const Json query{{"q", search.value_or(QString()).toStdString()}};
    const Json reply = co_await whileAlive(_owner, _api.get(customersPath(0), query));
    for (const Json& customer : JsonRead::readArray(JsonRead::unwrapData(reply), "customers")) {
        if (OutboxPayload::text(customer, "client_uuid") == clientUuid) {
            co_return customer;
        }
    }
    throw ApiException::unreadableReply(idNotFoundMessage);
}

// The shift open on this terminal, when its `key` holds `value`; none when
// the back end names no such shift.
QCoro::Task<std::optional<Json>> OutboxActionSender::_findOpenShift(const char* key, Json value)
{
    const Json reply = co_await whileAlive(_owner, _api.get(currentShiftPath));
    const Json* shift = JsonRead::findObject(JsonRead::unwrapData(reply), "shift");
    if (shift == nullptr || value.is_null() || shift->value(key, Json()) != value) {
        co_return std::nullopt;
    }
    co_return Json{{"shift", *shift}};
}

QCoro::Task<bool> OutboxActionSender::canStillBeSent(OutboxItem row)
{
    const OutboxActionRoute* route = findRoute(row.actionType);
    if (route == nullptr) {
        co_return true;
    }
    const Resolution resolution = co_await _resolve(*route, row.actionType, row.payload);
    co_return resolution.kind != Resolution::Kind::end;
}

// A row whose id can only come from a parent row that will never be sent
// would wait for ever, and hold its shift's close and every later shift with
// it: it ends instead.
QCoro::Task<OutboxActionSender::Resolution> OutboxActionSender::_resolve(const OutboxActionRoute& route,
                                                                         const QString& actionType, Json& payload)
{
    std::optional<qint64> id;
    switch (route.parent) {
    case ParentId::none:
        co_return Resolution{Resolution::Kind::send, 0};
    case ParentId::order:
        id = co_await _resolveOrderId(payload);
        break;
    case ParentId::shift:
        id = co_await _resolveShiftId(payload);
        break;
    case ParentId::customer:
        id = co_await _resolveCustomerId(payload);
        break;
    case ParentId::refundOrder:
        id = co_await _resolveRefundOrderId(payload);
        break;
    }
    if (id) {
        co_return Resolution{Resolution::Kind::send, *id};
    }
    const std::optional<OutboxItem> parent = co_await _parentRow(route, payload);
    if (parent) {
        if (auto ending = OutboxDrainPlan::endingFor(parentOf(route.parent), actionType, parent->status)) {
            co_return Resolution{Resolution::Kind::end, 0, std::move(*ending)};
        }
    }
    co_return Resolution{Resolution::Kind::defer, 0};
}

// The queued row that gives the id: the creation of the order (by its client
// key) or of the customer, or the opening of the shift (by the shift's key);
// none when no such row is stored.
QCoro::Task<std::optional<OutboxItem>> OutboxActionSender::_parentRow(const OutboxActionRoute& route,
                                                                      const Json& payload)
{
    if (route.parent == ParentId::shift) {
        const std::optional<ShiftSummary> shift = co_await _shiftNamedBy(payload);
        if (!shift || !shift->shiftUuid) {
            co_return std::nullopt;
        }
        co_return co_await whileAlive(_owner, _outbox.getShiftOpening(*shift->shiftUuid));
    }
    const std::optional<QString> key =
        route.parent == ParentId::customer ? OutboxPayload::text(payload, "customer_client_uuid") : orderKeyOf(payload);
    if (!key) {
        co_return std::nullopt;
    }
    co_return co_await whileAlive(_owner, _outbox.getItem(*key));
}

// A shift opened offline is only ever sent under the id the back end gave it.
QCoro::Task<std::optional<qint64>> OutboxActionSender::_resolveShiftId(Json& payload)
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
QCoro::Task<std::optional<ShiftSummary>> OutboxActionSender::_shiftNamedBy(const Json& payload)
{
    if (const std::optional<QString> shiftUuid = OutboxPayload::text(payload, "shift_uuid")) {
        co_return co_await whileAlive(_owner, _localShifts.getShiftByUuid(*shiftUuid));
    }
    if (!OutboxPayload::has(payload, "local_shift_id")) {
        co_return co_await whileAlive(_owner, _localShifts.getLastShift());
    }
    co_return co_await whileAlive(_owner, _localShifts.getShiftById(OutboxPayload::integer(payload, "local_shift_id")));
}

QCoro::Task<std::optional<qint64>> OutboxActionSender::_resolveCustomerId(Json& payload)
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

QCoro::Task<std::optional<qint64>> OutboxActionSender::_resolveOrderId(Json& payload)
{
    qint64 id = OutboxPayload::integer(payload, "order_id");
    const std::optional<QString> orderKey = orderKeyOf(payload);
    if (id == 0 && orderKey) {
        const std::optional<LocalOrderModel> order = co_await whileAlive(_owner, _localOrders.getOrderByKey(*orderKey));
        if (order && order->serverOrderId.value_or(0) >= 1) {
            id = *order->serverOrderId;
            payload["order_id"] = id;
        }
    }
    co_return id >= 1 ? std::optional<qint64>(id) : std::nullopt;
}

// The local order's server id wins over any id the refund was queued with;
// its lines then give the refund items their server line ids.
QCoro::Task<std::optional<qint64>> OutboxActionSender::_resolveRefundOrderId(Json& payload)
{
    std::optional<LocalOrderModel> order;
    if (const std::optional<QString> orderKey = orderKeyOf(payload)) {
        order = co_await whileAlive(_owner, _localOrders.getOrderByKey(*orderKey));
    }
    qint64 id = OutboxPayload::integer(payload, "order_id");
    if (order && order->serverOrderId.value_or(0) >= 1) {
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

QCoro::Task<Json> OutboxActionSender::_request(const OutboxActionRoute& route, qint64 id, Json body, QString clientUuid)
{
    const QString path = route.path(id);
    if (route.isPut) {
        co_return co_await whileAlive(_owner, _api.put(path, std::move(body)));
    }
    co_return co_await whileAlive(_owner, _api.post(path, std::move(body), idempotencyHeaders(clientUuid)));
}

QCoro::Task<> OutboxActionSender::_writeBack(const OutboxActionRoute& route, Json reply, Json payload,
                                             QString clientUuid, qint64 id)
{
    switch (route.writeBack) {
    case WriteBack::none:
        co_return;
    case WriteBack::openedShift: {
        const qint64 shiftId = shiftIdOf(reply);
        co_await whileAlive(_owner, _localShifts.reconcileServerShiftId(clientUuid, shiftId));
        co_await whileAlive(_owner, _outbox.updatePendingShiftId(shiftId, clientUuid));
        co_return;
    }
    case WriteBack::createdCustomer: {
        const qint64 customerId = customerIdOf(reply);
        co_await whileAlive(_owner, _localCustomers.reconcileServerCustomerId(clientUuid, customerId));
        co_await whileAlive(_owner, _outbox.updatePendingOrdersCustomerId(clientUuid, customerId));
        co_return;
    }
    case WriteBack::incomingShift: {
        const std::optional<QString> newShiftUuid = OutboxPayload::text(payload, "new_shift_uuid");
        if (!newShiftUuid) {
            co_return;
        }
        const qint64 shiftId = shiftIdOf(reply);
        co_await whileAlive(_owner, _localShifts.reconcileServerShiftId(*newShiftUuid, shiftId));
        co_await whileAlive(_owner, _outbox.updatePendingShiftId(shiftId, *newShiftUuid));
        co_return;
    }
    case WriteBack::settledOrder: {
        const qint64 orderId = ReplyId::optional(reply, "order_id").value_or(id);
        const QString orderKey = orderKeyOf(payload).value_or(clientUuid);
        co_await whileAlive(_owner, _localOrders.markOrderSynced(orderKey, orderId));
        co_return;
    }
    }
}

QCoro::Task<std::optional<Json>> OutboxActionSender::_unsealedOrGiveUp(const OutboxItem& row)
{
    try {
        co_return _pinSealer.unsealPins(row.payload);
    } catch (const SealedPinError&) {
        // Given up below: a handler cannot wait.
    }
    co_await _giveUp(row);
    co_return std::nullopt;
}

QCoro::Task<> OutboxActionSender::_giveUp(const OutboxItem& row)
{
    logWarning(QStringLiteral("%1 %2: %3").arg(row.actionType, row.clientUuid, unopenablePinMessage));
    co_await _mark(row.clientUuid, OutboxStatuses::deadLetter, unopenablePinMessage);
}

QCoro::Task<> OutboxActionSender::_mark(QString clientUuid, QString status, std::optional<QString> errorMessage)
{
    co_await whileAlive(_owner, _outbox.markStatus(std::move(clientUuid), std::move(status), std::move(errorMessage)));
}
