#include "pos/services/outbox_order_batch_sender.h"

#include "core/api/api_client.h"
#include "core/api/reply_id.h"
#include "core/constants/outbox_statuses.h"
#include "core/constants/server_row_key.h"
#include "core/storage/pin_sealer.h"
#include "core/utils/json_read.h"
#include "core/utils/off_loop.h"
#include "engine/while_alive.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/services/outbox_log.h"
#include "pos/services/outbox_payload.h"
#include "pos/services/outbox_row_marker.h"

#include <QHash>
#include <QStringList>

#include <exception>
#include <utility>

namespace {

const QString batchFailedMessage = QStringLiteral("Sync failed");
const QString unnumberedOrderMessage = QStringLiteral("The back end's answer gave this order no id.");
const QString ordersSyncPath = QStringLiteral("/orders/sync");

// An order the back end already numbered needs no batch.
bool isServerOrder(const OutboxItem& row)
{
    return ServerRowKey::isServerRow(row.clientUuid) || OutboxPayload::integer(row.payload, "order_id") > 0;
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

// An order the back end holds is synced without its id: the work that needs
// the id finds it in the order's shift's list, by the order's client key.
void logHeldWithoutId(const QString& clientUuid)
{
    OutboxLog::sending(
        QStringLiteral("Order %1 already done at the back end; its id is looked up in its shift's orders.")
            .arg(clientUuid));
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
// all the same; its id is looked up later. A refused order is given up
// on its fifth attempt. Fails on an entry of the wrong shape.
OrderBatchOutcome outcomeOf(const OutboxItem& row, const Json* entry, bool isHeldAtBackEnd)
{
    OrderBatchOutcome outcome;
    outcome.clientUuid = row.clientUuid;
    outcome.status = OutboxStatuses::synced;
    const QString status = entry == nullptr ? OutboxStatuses::synced : entryStatus(*entry);
    if (status != OutboxStatuses::synced && status != QLatin1String("duplicate")) {
        outcome.errorMessage = OutboxPayload::text(*entry, "error").value_or(batchFailedMessage);
        outcome.status = OutboxRowMarker::statusAfterRefusal(row.retryCount);
        OutboxLog::warning(QStringLiteral("Order %1 was not accepted: %2").arg(row.clientUuid, *outcome.errorMessage));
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
        OutboxLog::warning(QStringLiteral("Order %1: %2").arg(row.clientUuid, unnumberedOrderMessage));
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

OutboxOrderBatchSender::OutboxOrderBatchSender(const QObject& owner, ApiClient& api, LocalOrderRepository& localOrders,
                                               const PinSealer& pinSealer, OutboxRowMarker& marker)
    : _owner(&owner)
    , _api(api)
    , _localOrders(localOrders)
    , _pinSealer(pinSealer)
    , _marker(marker)
{
}

QCoro::Task<> OutboxOrderBatchSender::send(QList<OutboxItem> rows, std::function<void()> onAccepted)
{
    QList<OutboxItem> batch;
    for (OutboxItem& row : rows) {
        if (!isServerOrder(row)) {
            batch.append(std::move(row));
            continue;
        }
        OutboxLog::sending(
            QStringLiteral("Self-healing outbox item %1: already a server order. Marking synced.").arg(row.clientUuid));
        co_await _marker.mark(row.clientUuid, OutboxStatuses::synced);
    }
    if (!batch.isEmpty()) {
        co_await _sendBatch(std::move(batch), std::move(onAccepted));
    }
}

QCoro::Task<> OutboxOrderBatchSender::_sendBatch(QList<OutboxItem> rows, std::function<void()> onAccepted)
{
    QStringList sent;
    for (const OutboxItem& row : rows) {
        sent.append(row.clientUuid);
    }
    // A row whose PINs cannot be opened is given up unsent.
    const PinSealer* pinSealer = &_pinSealer;
    auto prepare = [rows = std::move(rows), pinSealer]() mutable { return prepareBatch(std::move(rows), *pinSealer); };
    PreparedBatch prepared = co_await whileAlive(_owner, offLoop(std::move(prepare)));
    for (const OutboxItem& row : prepared.unopenable) {
        co_await _marker.giveUpUnopenable(row);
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
        OutboxLog::warning(QStringLiteral("Batch order sync network error: %1").arg(failure));
        co_await _failBatch(batch, failure, std::nullopt);
        co_return;
    }
    const QString status = apiFailure->status() ? QString::number(*apiFailure->status()) : QStringLiteral("null");
    OutboxLog::warning(
        QStringLiteral("Batch order sync API error: %1 (status: %2)").arg(apiFailure->message(), status));
    if (apiFailure->kind() == ApiException::Kind::repeatedKey) {
        co_await _settleRepeatedBatch(std::move(batch), *apiFailure, std::move(readingLines));
        co_return;
    }
    if (apiFailure->isVerdict() && batch.size() >= 2) {
        // One refused order must not hold back the others: each goes alone.
        OutboxLog::warning(QStringLiteral("D2-03: Unpacking batch of %1 orders to isolate poison pill 422 error...")
                               .arg(batch.size()));
        co_await _sendOneByOne(batch);
        co_return;
    }
    co_await _failBatch(batch, apiFailure->message(), apiFailure);
}

// Every entry is read before anything is written, then the whole answer is
// written in one transaction.
QCoro::Task<> OutboxOrderBatchSender::_applyBatchReply(QList<OutboxItem> rows, Json reply, StoredLinesByKey linesRead,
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
QCoro::Task<> OutboxOrderBatchSender::_settleRepeatedBatch(QList<OutboxItem> batch, ApiException repeated,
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
    OutboxLog::sending(QStringLiteral("%1 of %2 orders already done at the back end; the others go again.")
                           .arg(held.size())
                           .arg(held.size() + others.size()));
    StoredLinesByKey linesRead = co_await whileAlive(_owner, std::move(readingLines));
    co_await _applyBatchReply(std::move(held), details, std::move(linesRead), true);
    if (!others.isEmpty()) {
        co_await send(std::move(others));
    }
}

// A 409 that does not say which orders the back end holds: each order goes
// alone to learn it, and a 409 to one order alone means the back end holds
// it. That order is done; the work that needs its server id finds it in the
// order's shift's list of orders, by its client key.
QCoro::Task<> OutboxOrderBatchSender::_settleUnlistedRepeat(QList<OutboxItem> batch)
{
    if (batch.size() >= 2) {
        co_await _sendOneByOne(std::move(batch));
        co_return;
    }
    const QString clientUuid = batch.first().clientUuid;
    logHeldWithoutId(clientUuid);
    co_await _marker.mark(clientUuid, OutboxStatuses::synced);
}

QCoro::Task<> OutboxOrderBatchSender::_sendOneByOne(QList<OutboxItem> rows)
{
    for (const OutboxItem& row : std::as_const(rows)) {
        co_await send(QList<OutboxItem>(1, row));
    }
}

QCoro::Task<> OutboxOrderBatchSender::_failBatch(QList<OutboxItem> rows, QString message,
                                                 std::optional<ApiException> error)
{
    for (const OutboxItem& row : std::as_const(rows)) {
        co_await _marker.markFailed(row.clientUuid, row.retryCount, message, error);
    }
}
