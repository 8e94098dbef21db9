#include "pos/repositories/local_order_repository.h"

#include "core/constants/order_statuses.h"
#include "core/constants/outbox_statuses.h"
#include "core/constants/server_row_key.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/utils/clock.h"
#include "core/utils/json_read.h"
#include "pos/repositories/server_order_merge.h"
#include "pos/repositories/stored_order_lines.h"

#include <QDebug>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

const QString localOrdersTable = QStringLiteral("local_orders");
const QString outboxTable = QStringLiteral("pos_outbox");
const QString idColumn = QStringLiteral("id");
const QString actionTypeColumn = QStringLiteral("action_type");
const QString payloadColumn = QStringLiteral("payload_json");
const QString itemsJsonColumn = QStringLiteral("items_json");
const QString seqDateColumn = QStringLiteral("seq_date");
const QString lastSeqColumn = QStringLiteral("last_seq");
const QString maxSeqColumn = QStringLiteral("max_seq");

constexpr int listLimit = 100;
constexpr qint64 sequenceFloor = 100;
constexpr qsizetype dayLength = 10; // YYYY-MM-DD

const QString orderByKeySql = QStringLiteral("SELECT * FROM local_orders WHERE client_uuid = ? LIMIT 1");
const QString orderByServerIdSql = QStringLiteral("SELECT * FROM local_orders WHERE server_order_id = ? LIMIT 1");
const QString deleteOrderSql = QStringLiteral("DELETE FROM local_orders WHERE client_uuid = ?");
const QString outboxByKeySql = QStringLiteral("SELECT * FROM pos_outbox WHERE client_uuid = ? LIMIT 1");
const QString insertOutboxSql = QStringLiteral(
    "INSERT OR REPLACE INTO pos_outbox (client_uuid, action_type, payload_json, status, retry_count, created_at) "
    "VALUES (?, ?, ?, ?, 0, ?)");
const QString cancelOutboxSql = QStringLiteral("UPDATE pos_outbox SET status = ? WHERE id = ?");
const QString markSyncedSql = QStringLiteral(
    "UPDATE local_orders SET server_order_id = ?, sync_status = ?, updated_at = ? WHERE client_uuid = ?");
const QString markSyncedWithLinesSql =
    QStringLiteral("UPDATE local_orders SET server_order_id = ?, sync_status = ?, updated_at = ?, items_json = ? "
                   "WHERE client_uuid = ?");
const QString itemsByKeySql = QStringLiteral("SELECT items_json FROM local_orders WHERE client_uuid = ?");
const QString updateItemsWithServerIdSql =
    QStringLiteral("UPDATE local_orders SET items_json = ?, server_order_id = ?, updated_at = ? "
                   "WHERE client_uuid = ? OR (server_order_id = ? AND server_order_id IS NOT NULL)");
const QString updateItemsSql =
    QStringLiteral("UPDATE local_orders SET items_json = ?, updated_at = ? WHERE client_uuid = ?");
const QString allOrdersSql = QStringLiteral("SELECT * FROM local_orders ORDER BY created_at DESC LIMIT ?");
const QString shiftOrdersSql =
    QStringLiteral("SELECT * FROM local_orders WHERE shift_id IN (?, ?) ORDER BY created_at DESC LIMIT ?");
const QString shiftOrdersSinceSql =
    QStringLiteral("SELECT * FROM local_orders WHERE (shift_id IN (?, ?) OR (shift_id IS NULL AND created_at >= ?)) "
                   "ORDER BY created_at DESC LIMIT ?");
const QString sequenceSql = QStringLiteral("SELECT * FROM daily_sequences WHERE seq_date = ?");
const QString highestSequenceSql =
    QStringLiteral("SELECT COALESCE(MAX(daily_seq), 100) AS max_seq FROM local_orders WHERE created_at >= ?");
const QString insertSequenceSql = QStringLiteral("INSERT INTO daily_sequences (seq_date, last_seq) VALUES (?, ?)");
const QString updateSequenceSql = QStringLiteral("UPDATE daily_sequences SET last_seq = ? WHERE seq_date = ?");

// Keys a rewritten payload keeps from the queued one when it lacks them.
constexpr std::array keptPayloadKeys = {
    "customer", "coupon",  "manual_discount", "shift_id",           "local_shift_id", "shift_uuid",
    "staff_id", "comment", "table_number",    "payment_partner_id", "payments"};

// Column names come from our own records or from SELECT *, never from outside.
void insertOrReplace(Db& database, const QString& table, const SqlRow& row)
{
    const QStringList columns = row.keys();
    QStringList placeholders;
    placeholders.fill(QStringLiteral("?"), columns.size());
    database.exec(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
                  row.values());
}

std::optional<SqlRow> firstRow(Db& database, const QString& sql, const QVariantList& values)
{
    const QList<SqlRow> rows = database.query(sql, values);
    return rows.isEmpty() ? std::nullopt : std::optional<SqlRow>(rows.first());
}

const Json* presentMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// The new payload wins; kept keys it lacks (or holds as null) come from the
// queued one. Keys only the queued one has are dropped.
Json withKeptKeys(Json payload, const QVariant& queuedText)
{
    if (queuedText.isNull()) {
        return payload;
    }
    Json queued;
    try {
        queued = Json::parse(queuedText.toString().toStdString());
    } catch (const Json::exception&) {
        qDebug().noquote() << QStringLiteral(
            "⚠️ [LocalOrderRepository]: Ignoring a queued payload that does not decode");
        return payload;
    }
    if (!queued.is_object()) {
        return payload;
    }
    for (const char* key : keptPayloadKeys) {
        const Json* old = presentMember(queued, key);
        if (old != nullptr && presentMember(payload, key) == nullptr) {
            payload[key] = *old;
        }
    }
    return payload;
}

// Gives the stored lines their server line ids; a failure leaves the lines as
// they were, the synced mark still applies.
std::optional<QString> linesWithServerIds(const QVariant& storedLines, const Json& lineItems)
{
    try {
        Json lines = StoredOrderLines::decode(storedLines.isNull() ? QStringLiteral("[]") : storedLines.toString());
        StoredOrderLines::assignServerLineIds(lines, lineItems);
        return QString::fromStdString(lines.dump());
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("⚠️ [LocalOrderRepository]: Keeping the lines without server ids: %1")
                                  .arg(QString::fromUtf8(error.what()));
        return std::nullopt;
    }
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
        const qint64 serverId = order.serverOrderId.value_or(0);
        if (serverId > 0 && seenServerIds.contains(serverId)) {
            continue;
        }
        seenServerIds.insert(serverId);
        kept.append(order);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const LocalOrderModel& a, const LocalOrderModel& b) { return a.createdAt > b.createdAt; });
    return kept;
}

} // namespace

LocalOrderRepository::LocalOrderRepository(LocalDatabaseService& database, const PinSealer& sealer, const Clock& clock)
    : _database(database)
    , _sealer(sealer)
    , _clock(clock)
{
}

QCoro::Task<SavedOrder> LocalOrderRepository::saveOrder(LocalOrderModel order, std::optional<Json> outboxPayload,
                                                        QString actionType, std::optional<QString> outboxClientUuid)
{
    if (order.clientUuid.isEmpty()) {
        throw std::invalid_argument("An order needs a client key to be stored.");
    }
    if (outboxPayload && !outboxPayload->is_object()) {
        throw std::invalid_argument("An outbox payload must be a JSON object.");
    }
    const QString outboxKey = outboxClientUuid.value_or(order.clientUuid);
    const QString now = _now();
    const PinSealer* sealer = &_sealer;
    auto job = [order, outboxPayload, actionType, outboxKey, now, sealer](Db& database) {
        return database.transaction([&] {
            SavedOrder saved;
            saved.clientUuid = order.clientUuid;
            saved.previousOrder = firstRow(database, orderByKeySql, {order.clientUuid});
            insertOrReplace(database, localOrdersTable, order.toMap());
            if (!outboxPayload) {
                return saved;
            }
            saved.outboxClientUuid = outboxKey;
            saved.previousOutboxRow = firstRow(database, outboxByKeySql, {outboxKey});
            const bool isSameAction =
                saved.previousOutboxRow && saved.previousOutboxRow->value(actionTypeColumn).toString() == actionType;
            const Json payload = sealer->sealPins(withKeptKeys(
                *outboxPayload, isSameAction ? saved.previousOutboxRow->value(payloadColumn) : QVariant()));
            saved.outboxRowId = database.insert(
                insertOutboxSql,
                {outboxKey, actionType, QString::fromStdString(payload.dump()), OutboxStatuses::pending, now});
            return saved;
        });
    };
    co_return co_await _database.run(std::move(job));
}

QCoro::Task<> LocalOrderRepository::undoSaveOrder(SavedOrder saved)
{
    auto job = [saved](Db& database) {
        database.transaction([&] {
            if (saved.previousOrder) {
                insertOrReplace(database, localOrdersTable, *saved.previousOrder);
            } else {
                database.exec(deleteOrderSql, {saved.clientUuid});
            }
            if (!saved.outboxClientUuid) {
                return;
            }
            const std::optional<SqlRow> current = firstRow(database, outboxByKeySql, {*saved.outboxClientUuid});
            if (!current || current->value(idColumn).toLongLong() != saved.outboxRowId) {
                return;
            }
            if (saved.previousOutboxRow) {
                insertOrReplace(database, outboxTable, *saved.previousOutboxRow);
            } else {
                database.exec(cancelOutboxSql, {OutboxStatuses::canceled, saved.outboxRowId});
            }
        });
    };
    co_await _database.run(std::move(job));
}

QCoro::Task<> LocalOrderRepository::markOrderSynced(QString clientUuid, qint64 serverOrderId, Json lineItems)
{
    const QString now = _now();
    const bool hasLineItems = lineItems.is_array() && !lineItems.empty();
    auto job = [clientUuid, serverOrderId, lineItems, hasLineItems, now](Db& database) {
        database.transaction([&] {
            std::optional<QString> lines;
            if (hasLineItems) {
                if (const auto row = firstRow(database, itemsByKeySql, {clientUuid})) {
                    lines = linesWithServerIds(row->value(itemsJsonColumn), lineItems);
                }
            }
            const QString& synced = OrderSyncStatuses::synced;
            const int changed = lines
                ? database.exec(markSyncedWithLinesSql, {serverOrderId, synced, now, *lines, clientUuid})
                : database.exec(markSyncedSql, {serverOrderId, synced, now, clientUuid});
            // The twin goes only when the order's own row now carries the id;
            // otherwise it would be the order's last row here.
            if (changed > 0 && clientUuid != ServerRowKey::of(serverOrderId)) {
                database.exec(deleteOrderSql, {ServerRowKey::of(serverOrderId)});
            }
        });
    };
    co_await _database.run(std::move(job));
}

QCoro::Task<> LocalOrderRepository::updateOrderItems(QList<OrderItemDetail> lines, QString clientUuid,
                                                     qint64 serverOrderId)
{
    const QString itemsJson = QString::fromStdString(toJsonArray(lines).dump());
    const QString now = _now();
    // Without a server id only the order's own row is addressed: rows with no
    // or a zero id are other orders.
    const QString sql = serverOrderId > 0 ? updateItemsWithServerIdSql : updateItemsSql;
    const QVariantList values = serverOrderId > 0
        ? QVariantList{itemsJson, serverOrderId, now, clientUuid, serverOrderId}
        : QVariantList{itemsJson, now, clientUuid};
    auto job = [sql, values](Db& database) { database.exec(sql, values); };
    co_await _database.run(std::move(job));
}

QCoro::Task<> LocalOrderRepository::updateOrderStatus(QString clientUuid, QString paymentStatus,
                                                      std::optional<QString> orderStatus,
                                                      std::optional<QString> itemsJson)
{
    QStringList assignments{QStringLiteral("updated_at = ?")};
    QVariantList values{_now()};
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
    const QString sql =
        QStringLiteral("UPDATE local_orders SET %1 WHERE client_uuid = ?").arg(assignments.join(QStringLiteral(", ")));
    auto job = [sql, values](Db& database) { database.exec(sql, values); };
    co_await _database.run(std::move(job));
}

QCoro::Task<std::optional<LocalOrderModel>> LocalOrderRepository::getOrderByKey(QString key)
{
    // An empty key names no order.
    if (key.isEmpty()) {
        co_return std::nullopt;
    }
    const std::optional<qint64> serverOrderId = JsonRead::parseDecimalInteger(key);
    auto job = [key, serverOrderId](Db& database) -> std::optional<LocalOrderModel> {
        std::optional<SqlRow> row = firstRow(database, orderByKeySql, {key});
        if (!row && serverOrderId) {
            row = firstRow(database, orderByServerIdSql, {*serverOrderId});
        }
        return toModel(row);
    };
    co_return co_await _database.run(std::move(job));
}

QCoro::Task<std::optional<LocalOrderModel>> LocalOrderRepository::getOrderByClientUuid(QString clientUuid)
{
    if (clientUuid.isEmpty()) {
        co_return std::nullopt;
    }
    co_return co_await _findOne(orderByKeySql, clientUuid);
}

QCoro::Task<std::optional<LocalOrderModel>> LocalOrderRepository::getOrderByServerId(qint64 serverOrderId)
{
    return _findOne(orderByServerIdSql, serverOrderId);
}

QCoro::Task<QList<LocalOrderModel>> LocalOrderRepository::getOrders(std::optional<QString> shiftStart,
                                                                    std::optional<qint64> shiftId,
                                                                    std::optional<qint64> serverShiftId)
{
    QString sql = allOrdersSql;
    QVariantList values;
    if (shiftId || serverShiftId) {
        // A shift is named in `shift_id` by its row key or by its server id.
        const qint64 rowKey = shiftId ? *shiftId : *serverShiftId;
        values = {rowKey, serverShiftId.value_or(rowKey)};
        sql = shiftOrdersSql;
        if (shiftStart && !shiftStart->isEmpty()) {
            values.append(*shiftStart);
            sql = shiftOrdersSinceSql;
        }
    }
    values.append(listLimit);
    auto job = [sql, values](Db& database) { return withoutServerTwins(readOrders(database.query(sql, values))); };
    co_return co_await _database.run(std::move(job));
}

QCoro::Task<qint64> LocalOrderRepository::getNextDailySeq()
{
    const QString day = _now().left(dayLength);
    auto job = [day](Db& database) {
        return database.transaction([&] {
            if (const auto row = firstRow(database, sequenceSql, {day})) {
                const qint64 next = row->value(lastSeqColumn).toLongLong() + 1;
                database.exec(updateSequenceSql, {next, day});
                return next;
            }
            const auto highest = firstRow(database, highestSequenceSql, {day});
            const qint64 stored = highest ? highest->value(maxSeqColumn).toLongLong() : sequenceFloor;
            const qint64 next = std::max(sequenceFloor, stored) + 1;
            database.exec(insertSequenceSql, {day, next});
            return next;
        });
    };
    co_return co_await _database.run(std::move(job));
}

QCoro::Task<> LocalOrderRepository::upsertRemoteOrders(QList<OrderSummary> orders)
{
    if (orders.isEmpty()) {
        co_return;
    }
    const QString now = _now();
    auto job = [orders, now](Db& database) {
        database.transaction([&] { ServerOrderMerge::merge(database, orders, now); });
    };
    co_await _database.run(std::move(job));
}

QCoro::Task<std::optional<LocalOrderModel>> LocalOrderRepository::_findOne(QString sql, QVariant value)
{
    auto job = [sql, value](Db& database) { return toModel(firstRow(database, sql, {value})); };
    co_return co_await _database.run(std::move(job));
}

QString LocalOrderRepository::_now() const
{
    return _clock.now().toLocalTime().toString(Qt::ISODateWithMs);
}
