/*
 * Stores the terminal's orders in SQLite and keeps them in step with the outbox and the back end.
 * The OrderRows functions do the SQL on a Db handed to them, so several can share one transaction;
 * the LocalOrderRepository coroutines copy their arguments and the current time into a job and
 * await it on the database service. An order is saved under its client key, optionally with an
 * outbox entry, and later marked synced with the server's id and line ids. Copies that came from
 * the back end sit in the same table under server row keys, so reads and syncs also have to
 * resolve such twins.
 */
#include "pos/repositories/local_order_repository.h"

#include "core/config/terminal_config_service.h"
#include "core/constants/order_statuses.h"
#include "core/constants/server_row_key.h"
#include "core/constants/tenders.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/sql_text_list.h"
#include "core/utils/clock.h"
#include "core/utils/json_parse.h"
#include "core/utils/json_read.h"
#include "pos/repositories/queued_order_work.h"
#include "pos/repositories/server_order_merge.h"
#include "pos/repositories/stored_order_lines.h"

#include <QDebug>
#include <QFuture>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QStringList>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const QString localOrdersTable = QStringLiteral("local_orders");
const QString idColumn = QStringLiteral("id");
const QString actionTypeColumn = QStringLiteral("action_type");
const QString payloadColumn = QStringLiteral("payload_json");
const QString itemsJsonColumn = QStringLiteral("items_json");
const QString lastSeqColumn = QStringLiteral("last_seq");
const QString maxSeqColumn = QStringLiteral("max_seq");
const QString clientUuidColumn = QStringLiteral("client_uuid");
const QString serverOrderIdColumn = QStringLiteral("server_order_id");
const QString unsettledCountColumn = QStringLiteral("unsettled_count");
const QString unsettledTotalColumn = QStringLiteral("unsettled_total");

// Caps the rows read by getOrders. Twins are dropped after the cap, so a caller can get fewer than
// 100 orders although more are stored.
constexpr int listLimit = 100;
// The first number handed out on a day without orders is 101, one above this floor. The query for
// the highest stored number falls back to the same 100, so the two have to change together.
constexpr qint64 sequenceFloor = 100;
constexpr qsizetype dayLength = 10; // YYYY-MM-DD

const QString orderByKeySql = QStringLiteral("SELECT * FROM local_orders WHERE client_uuid = ? LIMIT 1");
const QString orderByServerIdSql = QStringLiteral("SELECT * FROM local_orders WHERE server_order_id = ? LIMIT 1");
const QString deleteOrderSql = QStringLiteral("DELETE FROM local_orders WHERE client_uuid = ?");
const QString markSyncedSql = QStringLiteral(
    "UPDATE local_orders SET server_order_id = ?, sync_status = ?, updated_at = ? WHERE client_uuid = ?");
const QString markSyncedWithLinesSql =
    QStringLiteral("UPDATE local_orders SET server_order_id = ?, sync_status = ?, updated_at = ?, items_json = ? "
                   "WHERE client_uuid = ?");
const QString itemsByKeySql = QStringLiteral("SELECT items_json FROM local_orders WHERE client_uuid = ?");
// json_each unpacks one bound text into the keys, so the statement stays the same for a batch of
// any size and does not run into SQLite's limit on bound parameters.
const QString itemsOfKeysSql =
    QStringLiteral("SELECT client_uuid, items_json FROM local_orders "
                   "WHERE client_uuid IN (SELECT value FROM json_each(?)) AND items_json IS NOT NULL");
// Only while the lines are still those read before.
const QString markSyncedWithLinesReadSql =
    QStringLiteral("UPDATE local_orders SET server_order_id = ?, sync_status = ?, updated_at = ?, items_json = ? "
                   "WHERE client_uuid = ? AND items_json = ?");
// Reaches the order's own row by client key and also a row that already carries the server id, so
// both copies of one order get the same lines. The server id is bound twice, once to set and once
// to match.
const QString updateItemsWithServerIdSql =
    QStringLiteral("UPDATE local_orders SET items_json = ?, server_order_id = ?, updated_at = ? "
                   "WHERE client_uuid = ? OR (server_order_id = ? AND server_order_id IS NOT NULL)");
const QString updateItemsSql =
    QStringLiteral("UPDATE local_orders SET items_json = ?, updated_at = ? WHERE client_uuid = ?");
const QString allOrdersSql = QStringLiteral("SELECT * FROM local_orders ORDER BY created_at DESC LIMIT ?");
const QString sequenceSql = QStringLiteral("SELECT * FROM daily_sequences WHERE seq_date = ?");
// `created_at` is compared as text: a bare day sorts before any timestamp that starts with that
// day, so the whole day from midnight on is included.
const QString highestSequenceSql =
    QStringLiteral("SELECT COALESCE(MAX(daily_seq), 100) AS max_seq FROM local_orders WHERE created_at >= ?");
const QString insertSequenceSql = QStringLiteral("INSERT INTO daily_sequences (seq_date, last_seq) VALUES (?, ?)");
const QString updateSequenceSql = QStringLiteral("UPDATE daily_sequences SET last_seq = ? WHERE seq_date = ?");

// Every reading of this terminal's shifts starts here: an order the back end
// names another terminal for is none of theirs, whatever its shift columns
// hold, unless one of them took it here.
const QString notAnotherTerminals = QStringLiteral("(local_shift_id IS NOT NULL OR other_terminal_id IS NULL)");
// Not an order of another terminal's shift: one this terminal's shift took,
// or of a back-end shift that is one of this terminal's, or stored before
// the two keys were kept apart.
const QString ofTheTerminalsShifts = notAnotherTerminals
    + QStringLiteral(" AND (local_shift_id IS NOT NULL OR server_shift_id IS NULL OR server_shift_id IN "
                     "(SELECT server_shift_id FROM local_shifts WHERE server_shift_id IS NOT NULL))");
// An order is open while it is unpaid or its status is not a final one, unless its payment was
// voided or refunded. So a completed but unpaid order is open, as is a paid one still in progress,
// while a refunded one is not. Reading, moving and writing off open orders share this text and
// therefore pick the same rows.
const QString openOrdersCondition =
    QStringLiteral("(payment_status = ? OR order_status NOT IN (?, ?, ?)) AND payment_status NOT IN (?, ?, ?) AND ")
    + ofTheTerminalsShifts;
// Bound by position to the seven placeholders of the condition above: the unpaid status, three
// final order statuses, then three closed payment statuses. Statements with placeholders of their
// own before the condition must put those values first.
const QVariantList openOrdersValues{
    PaymentStatuses::unpaid, OrderStatuses::completed,  OrderStatuses::canceled,           OrderStatuses::voided,
    PaymentStatuses::voided, PaymentStatuses::refunded, PaymentStatuses::partiallyRefunded};
const QString openOrdersSql =
    QStringLiteral("SELECT client_uuid, server_order_id FROM local_orders WHERE ") + openOrdersCondition;
const QString moveOpenOrdersSql =
    QStringLiteral("UPDATE local_orders SET shift_id = ?, local_shift_id = ?, server_shift_id = ? WHERE ")
    + openOrdersCondition;
// Fills the id only where it is still null, so an order already tied to a back-end shift keeps it
// and a repeated call changes nothing.
const QString setShiftServerIdSql =
    QStringLiteral("UPDATE local_orders SET server_shift_id = ? WHERE local_shift_id = ? AND server_shift_id IS NULL");
// The mark is bound twice because either CASE branch may use it: empty or null notes become the
// mark itself, other notes get it appended after a space. Joining onto a null with || would give
// null and lose the mark.
const QString wasteOpenOrdersSql =
    QStringLiteral("UPDATE local_orders SET order_status = ?, payment_status = ?, updated_at = ?, "
                   "notes = CASE WHEN notes IS NULL OR notes = '' THEN ? ELSE notes || ' ' || ? END WHERE ")
    + openOrdersCondition;
// Broader than a single status check suggests: a completed order counts too as long as it is
// unpaid; only voided and canceled ones are left out. COALESCE gives 0.0 when no row matches,
// where SUM alone would be null.
const QString unsettledSql =
    QStringLiteral(
        "SELECT COUNT(*) AS unsettled_count, COALESCE(SUM(total_amount), 0.0) AS unsettled_total FROM local_orders "
        "WHERE payment_status = ? AND order_status NOT IN (?, ?) AND ")
    + ofTheTerminalsShifts;
// A shift's own orders (bound by shiftOrderValues). The row key wins: an order
// this terminal's shift took is that shift's whatever back-end id it carries.
// A row stored before the keys were kept apart names its shift in `shift_id`
// by either key, or untagged belongs to the shift open when it was stored.
const QString shiftOrderCondition = QStringLiteral("(") + notAnotherTerminals
    + QStringLiteral(" AND (local_shift_id = ? OR (local_shift_id IS NULL AND server_shift_id = ?) "
                     "OR (local_shift_id IS NULL AND server_shift_id IS NULL AND (shift_id = ? OR shift_id = ? "
                     "OR ((shift_id IS NULL OR shift_id = '') AND created_at >= ?)))))");
const QString shiftOrdersSql = QStringLiteral("SELECT * FROM local_orders WHERE ") + shiftOrderCondition
    + QStringLiteral(" ORDER BY created_at DESC LIMIT ?");
const QString reportOrdersSql =
    QStringLiteral("SELECT payment_method, payment_status, order_status, subtotal, tax_amount, total_amount, "
                   "discount_amount, payments_json, items_json FROM local_orders WHERE ")
    + shiftOrderCondition;
const QString isShiftOrderSql =
    QStringLiteral("SELECT 1 FROM local_orders WHERE client_uuid = ? AND ") + shiftOrderCondition;
// Appended to the report query, whose shift condition is wrapped in parentheses, so these tests
// narrow the whole of it. IFNULL keeps orders without a payment status: a null compared with <> is
// not true and would drop them.
const QString leaveOutVoidedSql =
    QStringLiteral(" AND order_status NOT IN (?, ?) AND IFNULL(lower(payment_status), '') <> ?");
const QString setCustomerIdSql = QStringLiteral("UPDATE local_orders\n"
                                                "SET customer_id = ?\n"
                                                "WHERE customer_client_uuid = ?");
// A customer id of 0 matches nothing by id, otherwise all credit sales stored without a real
// customer id would be listed together. Those can still be found through the customer's client
// key.
const QString creditSalesSql = QStringLiteral(
    "SELECT client_uuid, server_order_id, display_order_id, total_amount, tax_amount,\n"
    "payment_status, payment_method, created_at, items_json\n"
    "FROM local_orders\n"
    "WHERE payment_method = ?\n"
    "AND ((customer_id = ? AND customer_id != 0) OR (customer_client_uuid IS NOT NULL AND customer_client_uuid = ?))\n"
    "ORDER BY created_at DESC");
// A copy first seen from the back end, while a row made here carries its id.
const QString deleteServerTwinsSql =
    QStringLiteral("DELETE FROM local_orders WHERE client_uuid LIKE ? AND server_order_id IS NOT NULL "
                   "AND server_order_id IN (SELECT server_order_id FROM local_orders "
                   "WHERE client_uuid NOT LIKE ? AND server_order_id IS NOT NULL)");

// The queued payload `queuedText` (stored text, null for none) gives the new
// one the kept keys it lacks.
Json withKeptKeys(Json payload, const QVariant& queuedText)
{
    // Nothing is queued for the same action, so there are no keys to carry over.
    if (queuedText.isNull()) {
        return payload;
    }
    Json queued;
    try {
        queued = JsonParse::parse(queuedText.toString().toStdString());
    } catch (const Json::exception&) {
        // An unreadable queued payload must not stop the new save; the new payload is stored as
        // given, without the kept keys.
        qDebug().noquote() << QStringLiteral(
            "⚠️ [LocalOrderRepository]: Ignoring a queued payload that does not decode");
        return payload;
    }
    return QueuedOrderWork::withKeptKeys(std::move(payload), queued);
}

void noteLinesKept(const std::exception& error)
{
    qDebug().noquote() << QStringLiteral("⚠️ [LocalOrderRepository]: Keeping the lines without server ids: %1")
                              .arg(QString::fromUtf8(error.what()));
}

// The lines with the server's line ids, as text; none (and a note) when they
// cannot take them.
std::optional<QString> withServerIds(Json& lines, const Json& lineItems)
{
    try {
        StoredOrderLines::assignServerLineIds(lines, lineItems);
        return QString::fromStdString(lines.dump());
    } catch (const std::exception& error) {
        noteLinesKept(error);
        return std::nullopt;
    }
}

// Gives the stored lines their server line ids; a failure leaves the lines as
// they were, the synced mark still applies.
std::optional<QString> linesWithServerIds(const QVariant& storedLines, const Json& lineItems)
{
    Json lines;
    try {
        lines = StoredOrderLines::decode(storedLines.isNull() ? QStringLiteral("[]") : storedLines.toString());
    } catch (const std::exception& error) {
        noteLinesKept(error);
        return std::nullopt;
    }
    return withServerIds(lines, lineItems);
}

// The lines read before a batch went, each with the back end's lines for its order.
using LinesToNumber = std::vector<std::pair<StoredLinesRead*, const Json*>>;

// Picks the orders whose lines can be numbered ahead: the back end gave an id above 0, it sent at
// least one line, and the stored lines were read earlier. Others are skipped here and handled row
// by row in markSynced.
LinesToNumber linesToNumber(const QList<OrderBatchOutcome>& outcomes, StoredLinesByKey& readBefore)
{
    LinesToNumber lines;
    for (const OrderBatchOutcome& outcome : outcomes) {
        const bool hasServerLines = outcome.lineItems.is_array() && !outcome.lineItems.empty();
        const auto read = readBefore.find(outcome.clientUuid);
        if (outcome.serverOrderId > 0 && hasServerLines && read != readBefore.end()) {
            lines.emplace_back(&*read, &outcome.lineItems);
        }
    }
    return lines;
}

// Without `openedAt` (null) no untagged row is the shift's.
QVariantList shiftOrderValues(const ShiftKeys& shift, const QVariant& openedAt)
{
    const QVariant rowKey = sqlNullable(shift.rowKey);
    const QVariant serverId = sqlNullable(shift.serverId);
    return {rowKey, serverId, rowKey, shift.serverId ? serverId : rowKey, openedAt};
}

std::optional<LocalOrderModel> toModel(const std::optional<SqlRow>& row)
{
    return row ? std::optional<LocalOrderModel>(LocalOrderModel::fromMap(*row)) : std::nullopt;
}

QList<LocalOrderModel> readOrders(const QList<SqlRow>& rows)
{
    QList<LocalOrderModel> orders;
    orders.reserve(rows.size());
    for (const SqlRow& row : rows) {
        orders.append(LocalOrderModel::fromMap(row));
    }
    return orders;
}

// One row per server order: the terminal's own rows are looked at before
// "srv_" rows, so the own row wins; then newest first again.
QList<LocalOrderModel> withoutServerTwins(const QList<LocalOrderModel>& orders)
{
    QList<LocalOrderModel> ownFirst;
    QList<LocalOrderModel> serverRows;
    for (const LocalOrderModel& order : orders) {
        (ServerRowKey::isServerRow(order.clientUuid) ? serverRows : ownFirst).append(order);
    }
    ownFirst.append(serverRows);
    QList<LocalOrderModel> kept;
    QSet<qint64> seenServerIds;
    for (const LocalOrderModel& order : ownFirst) {
        // Orders without a server id count as 0 and are all kept, since the duplicate test applies
        // only to ids above 0. Without that, the second order not yet synced would vanish from the
        // list.
        const qint64 serverId = order.serverOrderId.value_or(0);
        if (serverId > 0 && seenServerIds.contains(serverId)) {
            continue;
        }
        seenServerIds.insert(serverId);
        kept.append(order);
    }
    // Putting own rows first broke the newest-first order. The sort is stable, so orders with
    // equal creation times keep their relative places.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const LocalOrderModel& a, const LocalOrderModel& b) { return a.createdAt > b.createdAt; });
    return kept;
}

} // namespace

// Looks up the row about to be replaced and passes it on as the state to go back to. An empty key
// skips the lookup and is refused in saveOver. The order and outbox writes belong together, so the
// caller supplies the transaction.
SavedOrder OrderRows::save(Db& database, const LocalOrderModel& order, std::optional<OutboxEntry> outbox,
                           const PinSealer& sealer, const QString& now)
{
    std::optional<SqlRow> stored =
        order.clientUuid.isEmpty() ? std::nullopt : database.queryFirstDirect(orderByKeySql, {order.clientUuid});
    return saveOver(database, std::move(stored), order, std::move(outbox), sealer, now);
}

// For callers that already hold the stored row; `stored` must be the row now under this client
// key, or null when there is none, because undoSave later puts back exactly that. Both argument
// checks come before the first write, so a refused call leaves the database as it was.
SavedOrder OrderRows::saveOver(Db& database, std::optional<SqlRow> stored, const LocalOrderModel& order,
                               std::optional<OutboxEntry> outbox, const PinSealer& sealer, const QString& now)
{
    if (order.clientUuid.isEmpty()) {
        throw std::invalid_argument("An order needs a client key to be stored.");
    }
    if (outbox && !outbox->payload.is_object()) {
        throw std::invalid_argument("An outbox payload must be a JSON object.");
    }
    SavedOrder saved;
    saved.clientUuid = order.clientUuid;
    saved.previousOrder = std::move(stored);
    // Writes the whole model over any row with the same key, so the model has to be complete; this
    // is no partial update.
    database.insertOrReplace(localOrdersTable, order.toMap());
    if (!outbox) {
        return saved;
    }
    saved.outboxClientUuid = outbox->clientUuid;
    // Has to be read before the replace below, both to hand over its kept keys and to be
    // restorable by undoSave.
    saved.previousOutboxRow = OutboxRows::row(database, outbox->clientUuid);
    // Kept keys pass on only between payloads of the same action. When a different action was
    // queued under this key, the null handed on makes withKeptKeys return the new payload
    // unchanged.
    const bool isSameAction =
        saved.previousOutboxRow && saved.previousOutboxRow->value(actionTypeColumn).toString() == outbox->actionType;
    // Sealing comes after the merge, so it covers the payload exactly as it will be queued,
    // carried-over keys included.
    outbox->payload = sealer.sealPins(withKeptKeys(
        std::move(outbox->payload), isSameAction ? saved.previousOutboxRow->value(payloadColumn) : QVariant()));
    // The id of the new queue row lets undoSave tell whether the queue still holds this very
    // entry.
    saved.outboxRowId = OutboxRows::replace(database, *outbox, now);
    return saved;
}

std::optional<LocalOrderModel> OrderRows::byKey(Db& database, const QString& key)
{
    return toModel(rowByKey(database, key));
}

std::optional<LocalOrderModel> OrderRows::byClientUuid(Db& database, const QString& clientUuid)
{
    return toModel(rowByClientUuid(database, clientUuid));
}

std::optional<LocalOrderModel> OrderRows::byServerId(Db& database, qint64 serverOrderId)
{
    return toModel(rowByServerId(database, serverOrderId));
}

// Accepts either kind of key. The client key is tried first; only if no row has it and the text is
// a decimal number is it tried as a server order id, so "1234" finds a row keyed "1234" before the
// order with server id 1234.
std::optional<SqlRow> OrderRows::rowByKey(Db& database, const QString& key)
{
    // An empty key names no order.
    if (key.isEmpty()) {
        return std::nullopt;
    }
    std::optional<SqlRow> row = database.queryFirstDirect(orderByKeySql, {key});
    const std::optional<qint64> serverOrderId = JsonRead::parseDecimalInteger(key);
    if (!row && serverOrderId) {
        row = database.queryFirstDirect(orderByServerIdSql, {*serverOrderId});
    }
    return row;
}

std::optional<SqlRow> OrderRows::rowByClientUuid(Db& database, const QString& clientUuid)
{
    if (clientUuid.isEmpty()) {
        return std::nullopt;
    }
    return database.queryFirstDirect(orderByKeySql, {clientUuid});
}

std::optional<SqlRow> OrderRows::rowByServerId(Db& database, qint64 serverOrderId)
{
    return database.queryFirstDirect(orderByServerIdSql, {serverOrderId});
}

// Reverses one save from what it recorded. The order row goes back to its earlier content or is
// deleted if the save created it. Both parts belong in one transaction, which undoSaveOrder
// provides.
void OrderRows::undoSave(Db& database, const SavedOrder& saved)
{
    if (saved.previousOrder) {
        database.insertOrReplace(localOrdersTable, *saved.previousOrder);
    } else {
        database.exec(deleteOrderSql, {saved.clientUuid});
    }
    // The save queued nothing, so the outbox is not touched.
    if (!saved.outboxClientUuid) {
        return;
    }
    const std::optional<SqlRow> current = OutboxRows::row(database, *saved.outboxClientUuid);
    // The queued entry is gone or another row has taken its place since the save. Restoring the
    // older one now would overwrite later work, so the outbox stays as it is.
    if (!current || current->value(idColumn).toLongLong() != saved.outboxRowId) {
        return;
    }
    // An entry that the save displaced comes back; if there was none, the entry that the save
    // added is withdrawn.
    if (saved.previousOutboxRow) {
        OutboxRows::restore(database, *saved.previousOutboxRow);
    } else {
        OutboxRows::cancel(database, saved.outboxRowId);
    }
}

// Reads and then writes the counter, so it must run inside a transaction or two callers could get
// the same number. `day` is the ten-character local date.
qint64 OrderRows::nextDailySeq(Db& database, const QString& day)
{
    if (const auto row = database.queryFirstDirect(sequenceSql, {day})) {
        const qint64 next = row->value(lastSeqColumn).toLongLong() + 1;
        database.execDirect(updateSequenceSql, {next, day});
        return next;
    }
    // The first call of a day has no counter row, so it continues after the numbers already on
    // stored orders: with a highest of 137 it returns 138, with no orders 101.
    const auto highest = database.queryFirstDirect(highestSequenceSql, {day});
    const qint64 stored = highest ? highest->value(maxSeqColumn).toLongLong() : sequenceFloor;
    // A stored number below the floor, such as 12, still leads to 101.
    const qint64 next = std::max(sequenceFloor, stored) + 1;
    database.execDirect(insertSequenceSql, {day, next});
    return next;
}

// Builds the SET list from the parts that are given; an absent order status or absent lines leave
// their columns alone. Each assignment and its value must be appended in the same step, as
// placeholders bind by position, with the client key last for the WHERE.
void OrderRows::updateStatus(Db& database, const QString& clientUuid, const QString& paymentStatus,
                             const std::optional<QString>& orderStatus, const std::optional<QString>& itemsJson,
                             const QString& now)
{
    QStringList assignments{QStringLiteral("updated_at = ?")};
    QVariantList values{now};
    if (orderStatus) {
        assignments.append(QStringLiteral("order_status = ?"));
        values.append(*orderStatus);
    }
    assignments.append(QStringLiteral("payment_status = ?"));
    values.append(paymentStatus);
    if (itemsJson) {
        assignments.append(QStringLiteral("items_json = ?"));
        values.append(*itemsJson);
    }
    values.append(clientUuid);
    database.exec(
        QStringLiteral("UPDATE local_orders SET %1 WHERE client_uuid = ?").arg(assignments.join(QStringLiteral(", "))),
        values);
}

// Sets the server id and synced status, and the server's line ids where possible. Lines numbered
// ahead are tried first; if they cannot be used, the current lines are read and numbered here.
// Several statements depend on one another, so the callers wrap this in a transaction.
void OrderRows::markSynced(Db& database, const QString& clientUuid, qint64 serverOrderId, const Json& lineItems,
                           const QString& now, const StoredLinesRead* readBefore)
{
    const QString& synced = OrderSyncStatuses::synced;
    const bool hasServerLines = lineItems.is_array() && !lineItems.empty();
    int changed = 0;
    // The numbered text is written only if the row still holds the text it was made from. If the
    // lines were edited while the batch was under way, no row changes and the edit is not
    // overwritten.
    if (hasServerLines && readBefore != nullptr && readBefore->withServerIds) {
        changed =
            database.execDirect(markSyncedWithLinesReadSql,
                                {serverOrderId, synced, now, *readBefore->withServerIds, clientUuid, readBefore->text});
    }
    // Reached when nothing was numbered ahead or the stored text has changed since. If the lines
    // cannot be numbered now either, the plain update still marks the order synced and leaves
    // `items_json` untouched.
    if (changed == 0) {
        std::optional<QString> lines;
        if (hasServerLines) {
            if (const auto row = database.queryFirstDirect(itemsByKeySql, {clientUuid})) {
                lines = linesWithServerIds(row->value(itemsJsonColumn), lineItems);
            }
        }
        changed = lines ? database.execDirect(markSyncedWithLinesSql, {serverOrderId, synced, now, *lines, clientUuid})
                        : database.execDirect(markSyncedSql, {serverOrderId, synced, now, clientUuid});
    }
    // The twin goes only when the order's own row now carries the id;
    // otherwise it would be the order's last row here.
    if (changed > 0 && clientUuid != ServerRowKey::of(serverOrderId)) {
        database.execDirect(deleteOrderSql, {ServerRowKey::of(serverOrderId)});
    }
}

// Rewrites all three shift columns, also with null when the new shift has no server id yet, so no
// id of the former shift stays behind. setShiftServerId can fill that gap later through the row
// key.
void OrderRows::moveOpenOrders(Db& database, const ShiftKeys& to)
{
    // `shift_id` as builds before the two keys read it.
    const QVariant named = sqlNullable(to.serverId ? to.serverId : to.rowKey);
    // The values for SET come first, then those of the open-order condition, matching the order of
    // the placeholders.
    database.exec(moveOpenOrdersSql,
                  QVariantList{named, sqlNullable(to.rowKey), sqlNullable(to.serverId)} + openOrdersValues);
}

void OrderRows::setShiftServerId(Db& database, qint64 shiftRowKey, qint64 serverShiftId)
{
    database.exec(setShiftServerIdSql, {serverShiftId, shiftRowKey});
}

// Cancels all open orders, voids their payment and returns their keys, so the caller knows which
// orders were affected.
QList<OrderKeys> OrderRows::writeOffOpenOrders(Db& database, const QString& wasteMark, const QString& now)
{
    // Must run before the update: a voided payment takes the rows out of the open-order condition,
    // and the same query afterwards would find none of them.
    const QList<SqlRow> orders = database.query(openOrdersSql, openOrdersValues);
    database.exec(wasteOpenOrdersSql,
                  QVariantList{OrderStatuses::canceled, PaymentStatuses::voided, now, wasteMark, wasteMark}
                      + openOrdersValues);
    QList<OrderKeys> writtenOff;
    for (const SqlRow& order : orders) {
        const QVariant serverOrderId = order.value(serverOrderIdColumn);
        // A null server id stays absent instead of turning into 0, which keeps orders unknown to
        // the back end recognisable.
        writtenOff.append({serverOrderId.isNull() ? std::nullopt : std::optional<qint64>(serverOrderId.toLongLong()),
                           order.value(clientUuidColumn).toString()});
    }
    return writtenOff;
}

OrderRows::Unsettled OrderRows::unsettled(Db& database)
{
    Unsettled unsettled;
    const QVariantList values{PaymentStatuses::unpaid, OrderStatuses::voided, OrderStatuses::canceled};
    if (const auto row = database.queryFirst(unsettledSql, values)) {
        unsettled.count = qint64(std::trunc(row->value(unsettledCountColumn).toDouble()));
        unsettled.total = row->value(unsettledTotalColumn).toDouble();
    }
    return unsettled;
}

// Reads just the columns the report needs, for the rows that belong to the shift. An empty
// `openedAt` is not null here: any creation time sorts at or after it, so untagged rows then all
// count as the shift's.
QList<shift_report_figures::ReportOrder> OrderRows::shiftOrders(Db& database, const ShiftKeys& shift,
                                                                const QString& openedAt, bool leavesOutVoided)
{
    QVariantList values = shiftOrderValues(shift, openedAt);
    if (leavesOutVoided) {
        // Must follow the shift values, in the order of the appended condition: two order
        // statuses, then the payment status.
        values << OrderStatuses::voided << OrderStatuses::canceled << PaymentStatuses::voided;
    }
    // Null columns become empty text, so the report code has one form of "nothing" to deal with.
    const auto text = [](const SqlRow& row, const char* column) {
        const QVariant value = row.value(QLatin1String(column));
        return value.isNull() ? QString() : value.toString();
    };
    QList<shift_report_figures::ReportOrder> orders;
    for (const SqlRow& row :
         database.query(leavesOutVoided ? reportOrdersSql + leaveOutVoidedSql : reportOrdersSql, values)) {
        orders.append({.paymentMethod = text(row, "payment_method"),
                       .paymentStatus = text(row, "payment_status"),
                       .orderStatus = text(row, "order_status"),
                       .subtotal = row.value(QStringLiteral("subtotal")).toDouble(),
                       .taxAmount = row.value(QStringLiteral("tax_amount")).toDouble(),
                       .totalAmount = row.value(QStringLiteral("total_amount")).toDouble(),
                       .discountAmount = row.value(QStringLiteral("discount_amount")).toDouble(),
                       .paymentsJson = text(row, "payments_json"),
                       .itemsJson = text(row, "items_json")});
    }
    return orders;
}

// Uses the same condition as the shift's list and report, so the answer for a single order agrees
// with them.
bool OrderRows::isShiftOrder(Db& database, const QString& clientUuid, const ShiftKeys& shift, const QString& openedAt)
{
    return database.queryFirst(isShiftOrderSql, QVariantList{clientUuid} + shiftOrderValues(shift, openedAt))
        .has_value();
}

void OrderRows::setCustomerId(Db& database, const QString& customerClientUuid, qint64 customerId)
{
    database.exec(setCustomerIdSql, {customerId, customerClientUuid});
}

QList<SqlRow> OrderRows::creditSales(Db& database, qint64 customerId, const QString& customerClientUuid)
{
    return database.query(creditSalesSql, {Tenders::khata, customerId, customerClientUuid});
}

LocalOrderRepository::LocalOrderRepository(LocalDatabaseService& database, const PinSealer& sealer, const Clock& clock,
                                           const TerminalConfigService& config)
    : _database(database)
    , _sealer(sealer)
    , _clock(clock)
    , _config(config)
{
}

// Parameters are taken by value because the coroutine can outlive the caller's arguments while it
// waits for the database.
QCoro::Task<SavedOrder> LocalOrderRepository::saveOrder(LocalOrderModel order, std::optional<Json> outboxPayload,
                                                        QString actionType, std::optional<QString> outboxClientUuid)
{
    std::optional<OutboxEntry> outbox;
    if (outboxPayload) {
        // Without a key of its own the outbox entry is queued under the order's client key, so a
        // later save of that order replaces the entry instead of adding a second one.
        outbox = OutboxEntry{actionType, outboxClientUuid.value_or(order.clientUuid), *outboxPayload};
    }
    const QString now = _now();
    const PinSealer* sealer = &_sealer;
    auto job = [order, outbox, now, sealer](Db& database) {
        // One transaction covers the order row and its outbox entry, so an order is not stored
        // without the work that should send it.
        return database.transaction([&] { return OrderRows::save(database, order, outbox, *sealer, now); });
    };
    co_return co_await _database.run(*this, std::move(job));
}

QCoro::Task<> LocalOrderRepository::undoSaveOrder(SavedOrder saved)
{
    auto job = [saved](Db& database) { database.transaction([&] { OrderRows::undoSave(database, saved); }); };
    co_await _database.run(*this, std::move(job));
}

// Passes no lines read ahead, so markSynced reads and numbers the current ones inside the
// transaction.
QCoro::Task<> LocalOrderRepository::markOrderSynced(QString clientUuid, qint64 serverOrderId, Json lineItems)
{
    const QString now = _now();
    auto job = [clientUuid, serverOrderId, lineItems, now](Db& database) {
        database.transaction([&] { OrderRows::markSynced(database, clientUuid, serverOrderId, lineItems, now); });
    };
    co_await _database.run(*this, std::move(job));
}

// Applies the answers to a whole batch in one transaction: accepted orders patch their pending
// refunds, outbox rows are marked, then the order rows are marked synced. `readBefore` should come
// from readStoredLines, called before the batch was sent; an order missing from it is still
// handled, only more slowly.
QCoro::Task<> LocalOrderRepository::applyBatchOutcomes(QList<OrderBatchOutcome> outcomes, StoredLinesByKey readBefore)
{
    // The job is mutable because the worker threads write the numbered text into its own copy of
    // `readBefore`.
    auto job = [outcomes = std::move(outcomes), readBefore = std::move(readBefore),
                now = _now()](Db& database) mutable {
        // A batch has hundreds of orders: their lines take the back end's ids
        // on other threads while the outbox rows are written, the orders last.
        LinesToNumber lines = linesToNumber(outcomes, readBefore);
        QFuture<void> numbering = QtConcurrent::map(lines, [](const LinesToNumber::value_type& order) {
            order.first->withServerIds = withServerIds(order.first->lines, *order.second);
        });
        // If the transaction throws, the workers may still be using `lines` and `readBefore`. The
        // guard is declared last and so runs first on leaving, which holds those containers alive
        // until the workers are done.
        const auto waitForNumbering = qScopeGuard([&numbering] { numbering.waitForFinished(); });
        database.transaction([&] {
            QList<OutboxRows::AcceptedOrder> accepted;
            // Rows that end alike are marked together.
            QMap<std::pair<QString, std::optional<QString>>, QStringList> marks;
            for (const OrderBatchOutcome& outcome : outcomes) {
                if (outcome.serverOrderId > 0) {
                    accepted.append({outcome.clientUuid, outcome.serverOrderId, outcome.lineItems});
                }
                // Grouped by status and error text: 300 orders that ended with the same status and
                // no error need one markTaken call, not 300. Rejected orders are included, unlike
                // in the steps for accepted ones.
                marks[{outcome.status, outcome.errorMessage}].append(outcome.clientUuid);
            }
            OutboxRows::patchPendingRefunds(database, accepted);
            // Taken once, so all rows of the batch carry the same time.
            const QString markTime = OutboxRows::markTime();
            for (auto mark = marks.cbegin(); mark != marks.cend(); ++mark) {
                OutboxRows::markTaken(database, mark.value(), mark.key().first, mark.key().second, markTime);
            }
            // The loop below reads what the workers write, so it may not start before they have
            // finished.
            numbering.waitForFinished();
            for (const OrderBatchOutcome& outcome : outcomes) {
                if (outcome.serverOrderId > 0) {
                    const auto read = readBefore.constFind(outcome.clientUuid);
                    // An order whose lines were not read ahead is passed as null, which sends
                    // markSynced to its row-by-row path.
                    OrderRows::markSynced(database, outcome.clientUuid, outcome.serverOrderId, outcome.lineItems, now,
                                          read != readBefore.constEnd() ? &*read : nullptr);
                }
            }
        });
    };
    co_await _database.run(*this, std::move(job));
}

// Returns the lines by client key, decoded for numbering together with the exact stored text,
// which markSynced later compares to detect a change. Orders with null lines are not selected.
QCoro::Task<StoredLinesByKey> LocalOrderRepository::readStoredLines(QStringList clientUuids)
{
    auto job = [keys = sqlTextList(clientUuids)](Db& database) {
        StoredLinesByKey read;
        for (const SqlRow& row : database.query(itemsOfKeysSql, {keys})) {
            StoredLinesRead lines{row.value(itemsJsonColumn).toString(), Json(), std::nullopt};
            try {
                lines.lines = StoredOrderLines::decode(lines.text);
            } catch (const std::exception&) {
                // Lines that do not decode are left out of the result; one bad row does not fail
                // the read for the whole batch.
                continue;
            }
            read.insert(row.value(clientUuidColumn).toString(), std::move(lines));
        }
        return read;
    };
    co_return co_await _database.run(*this, std::move(job));
}

// Replaces the lines of an order and, when `serverOrderId` is above 0, also records that id on the
// matched rows.
QCoro::Task<> LocalOrderRepository::updateOrderItems(QList<OrderItemDetail> lines, QString clientUuid,
                                                     qint64 serverOrderId)
{
    const QString itemsJson = QString::fromStdString(toJsonArray(lines).dump());
    const QString now = _now();
    // Without a server id only the order's own row is addressed: rows with no
    // or a zero id are other orders.
    const QString sql = serverOrderId > 0 ? updateItemsWithServerIdSql : updateItemsSql;
    // Each list follows the placeholders of the statement chosen above, so the two conditions must
    // stay the same.
    const QVariantList values = serverOrderId > 0
        ? QVariantList{itemsJson, serverOrderId, now, clientUuid, serverOrderId}
        : QVariantList{itemsJson, now, clientUuid};
    auto job = [sql, values](Db& database) { database.exec(sql, values); };
    co_await _database.run(*this, std::move(job));
}

QCoro::Task<> LocalOrderRepository::updateOrderStatus(QString clientUuid, QString paymentStatus,
                                                      std::optional<QString> orderStatus,
                                                      std::optional<QString> itemsJson)
{
    const QString now = _now();
    auto job = [clientUuid, paymentStatus, orderStatus, itemsJson, now](Db& database) {
        OrderRows::updateStatus(database, clientUuid, paymentStatus, orderStatus, itemsJson, now);
    };
    co_await _database.run(*this, std::move(job));
}

QCoro::Task<std::optional<LocalOrderModel>> LocalOrderRepository::getOrderByKey(QString key)
{
    auto job = [key](Db& database) { return OrderRows::byKey(database, key); };
    co_return co_await _database.run(*this, std::move(job));
}

QCoro::Task<std::optional<LocalOrderModel>> LocalOrderRepository::getOrderByClientUuid(QString clientUuid)
{
    auto job = [clientUuid](Db& database) { return OrderRows::byClientUuid(database, clientUuid); };
    co_return co_await _database.run(*this, std::move(job));
}

QCoro::Task<std::optional<LocalOrderModel>> LocalOrderRepository::getOrderByServerId(qint64 serverOrderId)
{
    auto job = [serverOrderId](Db& database) { return OrderRows::byServerId(database, serverOrderId); };
    co_return co_await _database.run(*this, std::move(job));
}

// Lists the newest orders, limited to one shift when either shift key is given. `shiftStart`
// matters only then: it decides whether rows without any shift tag belong to the shift.
QCoro::Task<QList<LocalOrderModel>> LocalOrderRepository::getOrders(std::optional<QString> shiftStart, ShiftKeys shift)
{
    QString sql = allOrdersSql;
    QVariantList values;
    if (shift.rowKey || shift.serverId) {
        const bool hasStart = shiftStart && !shiftStart->isEmpty();
        // A missing or empty start is bound as null, so the time test is not true for any row and
        // untagged orders stay out.
        values = shiftOrderValues(shift, hasStart ? QVariant(*shiftStart) : QVariant());
        sql = shiftOrdersSql;
    }
    // The limit is the last placeholder in both statements, so it is appended after any shift
    // values.
    values.append(listLimit);
    auto job = [sql, values](Db& database) { return withoutServerTwins(readOrders(database.query(sql, values))); };
    co_return co_await _database.run(*this, std::move(job));
}

// The day is cut from the local timestamp, so numbering starts again at local midnight. The
// transaction keeps reading and raising the counter together.
QCoro::Task<qint64> LocalOrderRepository::getNextDailySeq()
{
    const QString day = _now().left(dayLength);
    auto job = [day](Db& database) {
        return database.transaction([&] { return OrderRows::nextDailySeq(database, day); });
    };
    co_return co_await _database.run(*this, std::move(job));
}

QCoro::Task<> LocalOrderRepository::upsertRemoteOrders(QList<OrderSummary> orders)
{
    if (orders.isEmpty()) {
        co_return;
    }
    const QString now = _now();
    // A terminal id that is not a decimal number gives no value, and the merge is then run without
    // knowing this terminal's number.
    const std::optional<qint64> thisTerminal = JsonRead::parseDecimalInteger(_config.terminalId());
    auto job = [orders, now, thisTerminal](Db& database) {
        database.transaction([&] { ServerOrderMerge::merge(database, orders, now, thisTerminal); });
    };
    co_await _database.run(*this, std::move(job));
}

// Works directly on the Db it is given, so the caller decides which job or transaction it belongs
// to. The same prefix pattern is bound twice: once for the rows to delete, once to exclude such
// rows from the search for own ones.
void LocalOrderRepository::deleteServerTwins(Db& database)
{
    const QString serverRows = ServerRowKey::prefix + u'%';
    database.exec(deleteServerTwinsSql, {serverRows, serverRows});
}

// Local time as ISO text with milliseconds. This fixed layout sorts by time when compared as text,
// and its first ten characters are the day used by getNextDailySeq, so changing the format affects
// both.
QString LocalOrderRepository::_now() const
{
    return _clock.now().toLocalTime().toString(Qt::ISODateWithMs);
}
