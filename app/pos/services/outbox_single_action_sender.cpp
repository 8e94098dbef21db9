#include "pos/services/outbox_single_action_sender.h"

#include "core/api/api_client.h"
#include "core/api/api_endpoints.h"
#include "core/api/reply_id.h"
#include "core/constants/outbox_actions.h"
#include "core/constants/outbox_statuses.h"
#include "core/storage/pin_sealer.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_log.h"
#include "pos/services/outbox_payload.h"
#include "pos/services/outbox_row_marker.h"

#include <exception>
#include <stdexcept>

// Where one action type goes and what it needs and gives back.
struct OutboxActionRoute {
    // What the back end's answer gives the local tables.
    enum class WriteBack { none, openedShift, createdCustomer, incomingShift, settledOrder };

    QString actionType;
    std::optional<OutboxIdNeed> idNeed; // none: it is sent as it is
    bool isPut;                         // PUT requests carry no extra headers
    QString (*path)(qint64 id);
    Json (*body)(Json payload);
    WriteBack writeBack;
};

namespace {

using Parent = OutboxDrainPlan::Parent;
using Resolution = OutboxIdResolver::Resolution;
using WriteBack = OutboxActionRoute::WriteBack;

const QString idNotFoundMessage = QStringLiteral("Already done at the back end; its id is not known yet.");
const QString orderIdNeverCameMessage = QStringLiteral("Its order's id never came back.");
const QString currentShiftPath = QStringLiteral("/shifts/current");
const QString idempotencyHeader = QStringLiteral("X-Idempotency-Key");
const QString defaultWasteReason = QStringLiteral("End of Day Waste");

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

const std::optional<OutboxIdNeed> needsNoId;
const OutboxIdNeed needsShiftId{Parent::shift};
const OutboxIdNeed needsCustomerId{Parent::customer};
const OutboxIdNeed needsOrderId{Parent::order};
const OutboxIdNeed needsRefundOrderId{.parent = Parent::order, .isRefund = true};

const OutboxActionRoute routes[] = {
    {OutboxActions::shiftOpen, needsNoId, false, &shiftsPath, &payloadAsBody, WriteBack::openedShift},
    {OutboxActions::customerCreate, needsNoId, false, &customersPath, &payloadAsBody, WriteBack::createdCustomer},
    {OutboxActions::customerUpdate, needsCustomerId, true, &ApiEndpoints::customerDetails, &customerUpdateBody,
     WriteBack::none},
    {OutboxActions::cashDrop, needsShiftId, false, &ApiEndpoints::shiftCashDrops, &payloadAsBody, WriteBack::none},
    {OutboxActions::shiftClose, needsShiftId, false, &ApiEndpoints::shiftClose, &payloadAsBody, WriteBack::none},
    {OutboxActions::shiftCloseWaste, needsShiftId, false, &ApiEndpoints::shiftCloseWaste, &wasteBody, WriteBack::none},
    {OutboxActions::shiftHandover, needsShiftId, false, &ApiEndpoints::shiftHandover, &handoverBody,
     WriteBack::incomingShift},
    {OutboxActions::khataSettle, needsCustomerId, false, &ApiEndpoints::customerKhataSettle, &payloadAsBody,
     WriteBack::none},
    {OutboxActions::orderVoid, needsOrderId, false, &ApiEndpoints::orderVoid, &payloadAsBody, WriteBack::none},
    {OutboxActions::orderRefund, needsRefundOrderId, false, &ApiEndpoints::orderRefund, &payloadAsBody,
     WriteBack::none},
    {OutboxActions::orderCheckout, needsOrderId, false, &ApiEndpoints::orderSettle, &payloadAsBody,
     WriteBack::settledOrder},
    {OutboxActions::orderFire, needsOrderId, false, &ApiEndpoints::orderFire, &payloadAsBody, WriteBack::none},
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

// What a deferred or ended row waits for, as its log line names it; asked
// only of actions that wait for an id.
QString parentName(Parent parent)
{
    switch (parent) {
    case Parent::shift:
        return QStringLiteral("shift");
    case Parent::customer:
        return QStringLiteral("customer");
    case Parent::order:
        break;
    }
    return QStringLiteral("parent order");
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

ApiHeaders idempotencyHeaders(const QString& clientUuid)
{
    ApiHeaders headers;
    headers.set(idempotencyHeader, clientUuid);
    return headers;
}

} // namespace

OutboxSingleActionSender::OutboxSingleActionSender(const QObject& owner, OutboxRepository& outbox, ApiClient& api,
                                                   LocalOrderRepository& localOrders, LocalShiftRepository& localShifts,
                                                   LocalCustomerRepository& localCustomers, const PinSealer& pinSealer,
                                                   OutboxRowMarker& marker)
    : _owner(&owner)
    , _outbox(outbox)
    , _api(api)
    , _localOrders(localOrders)
    , _localShifts(localShifts)
    , _localCustomers(localCustomers)
    , _pinSealer(pinSealer)
    , _marker(marker)
    , _ids(owner, outbox, localOrders, localShifts, localCustomers)
    , _orderIds(owner, api, outbox, localOrders)
{
}

QCoro::Task<> OutboxSingleActionSender::send(OutboxItem item)
{
    std::optional<ApiException> apiFailure;
    QString failure;
    try {
        co_await _sendResolved(item);
        co_return;
    } catch (const ApiException& error) {
        apiFailure = error;
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    OutboxLog::warning(QStringLiteral("%1 %2 failed: %3").arg(item.actionType, item.clientUuid, failure));
    co_await _marker.markFailed(item.clientUuid, item.retryCount, failure, apiFailure);
}

QCoro::Task<> OutboxSingleActionSender::_sendResolved(OutboxItem row)
{
    const OutboxActionRoute& route = routeFor(row.actionType);
    Resolution resolution = co_await _ids.resolve(route.idNeed, row.actionType, row.payload);
    if (resolution.kind == Resolution::Kind::lookUp) {
        const bool isFound = co_await _lookUpOrder(*resolution.parent);
        if (!isFound) {
            co_await _waitForOrderId(row);
            co_return;
        }
        resolution = co_await _ids.resolve(route.idNeed, row.actionType, row.payload);
    }
    if (resolution.kind == Resolution::Kind::defer || resolution.kind == Resolution::Kind::lookUp) {
        co_await _marker.mark(row.clientUuid, OutboxStatuses::pending);
        OutboxLog::sending(QStringLiteral("Deferring %1: %2 not yet assigned server ID.")
                               .arg(row.actionType, parentName(route.idNeed->parent)));
        co_return;
    }
    if (resolution.kind == Resolution::Kind::end) {
        OutboxLog::sending(
            QStringLiteral("%1 %2 ends %3, unsent: its %4 will never reach the back end.")
                .arg(row.actionType, row.clientUuid, resolution.ending.status, parentName(route.idNeed->parent)));
        co_await _marker.mark(row.clientUuid, resolution.ending.status, resolution.ending.message);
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
        OutboxLog::sending(QStringLiteral("%1 %2 already done at the back end.").arg(row.actionType, row.clientUuid));
    }
    co_await _writeBack(route, JsonRead::unwrapData(reply), row.payload, row.clientUuid, resolution.id);
    co_await _marker.mark(row.clientUuid, OutboxStatuses::synced);
}

// The back end took the order without naming its id: it is looked up in the
// order's shift's list, as the back end filed the order.
QCoro::Task<bool> OutboxSingleActionSender::_lookUpOrder(OutboxItem creation)
{
    const std::optional<qint64> shiftId = co_await _ids.shiftIdOf(creation.payload);
    co_return co_await _orderIds.find(creation.clientUuid, shiftId);
}

// Not found in its shift's list, the id may still come (the back end files
// the order late, or the pull brings it); the row is tried again, but after
// five passes without it, it is given up rather than holding its shift's
// close for ever.
QCoro::Task<> OutboxSingleActionSender::_waitForOrderId(const OutboxItem& row)
{
    const QString status = OutboxRowMarker::statusAfterRefusal(row.retryCount);
    OutboxLog::sending(QStringLiteral("%1 %2: %3").arg(row.actionType, row.clientUuid, orderIdNeverCameMessage));
    co_await _marker.mark(row.clientUuid, status, orderIdNeverCameMessage);
}

// What the back end knows of a request it already did: the ids its 409 names,
// else, for a created customer or shift, the record found in the list it
// belongs to. Not found, the row is tried again later (and asks again); but a
// back end that answers an opening with another shift open (the close before
// it never reached it) turned the opening down, and the 409 counts as a
// refusal.
QCoro::Task<Json> OutboxSingleActionSender::_alreadyDone(const OutboxActionRoute& route, ApiException repeated,
                                                         Json payload, QString clientUuid)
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
QCoro::Task<Json> OutboxSingleActionSender::_findCreatedCustomer(Json payload, QString clientUuid)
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
QCoro::Task<std::optional<Json>> OutboxSingleActionSender::_findOpenShift(const char* key, Json value)
{
    const Json reply = co_await whileAlive(_owner, _api.get(currentShiftPath));
    const Json* shift = JsonRead::findObject(JsonRead::unwrapData(reply), "shift");
    if (shift == nullptr || value.is_null() || shift->value(key, Json()) != value) {
        co_return std::nullopt;
    }
    co_return Json{{"shift", *shift}};
}

QCoro::Task<bool> OutboxSingleActionSender::canStillBeSent(OutboxItem row)
{
    const OutboxActionRoute* route = findRoute(row.actionType);
    if (route == nullptr) {
        co_return true;
    }
    const Resolution resolution = co_await _ids.resolve(route->idNeed, row.actionType, row.payload);
    co_return resolution.kind != Resolution::Kind::end;
}

QCoro::Task<Json> OutboxSingleActionSender::_request(const OutboxActionRoute& route, qint64 id, Json body,
                                                     QString clientUuid)
{
    const QString path = route.path(id);
    if (route.isPut) {
        co_return co_await whileAlive(_owner, _api.put(path, std::move(body)));
    }
    co_return co_await whileAlive(_owner, _api.post(path, std::move(body), idempotencyHeaders(clientUuid)));
}

QCoro::Task<> OutboxSingleActionSender::_writeBack(const OutboxActionRoute& route, Json reply, Json payload,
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
        const QString orderKey = OutboxPayload::orderKey(payload).value_or(clientUuid);
        co_await whileAlive(_owner, _localOrders.markOrderSynced(orderKey, orderId));
        co_return;
    }
    }
}

QCoro::Task<std::optional<Json>> OutboxSingleActionSender::_unsealedOrGiveUp(const OutboxItem& row)
{
    try {
        co_return _pinSealer.unsealPins(row.payload);
    } catch (const SealedPinError&) {
        // Given up below: a handler cannot wait.
    }
    co_await _marker.giveUpUnopenable(row);
    co_return std::nullopt;
}
