#include "pos/repositories/server_order_merge.h"

#include "core/constants/order_statuses.h"
#include "core/constants/server_row_key.h"
#include "core/storage/db.h"
#include "core/utils/json_read.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/repositories/stored_order_lines.h"

#include <QDateTime>
#include <QDebug>

#include <exception>
#include <optional>

namespace {

// Only the columns the update keeps or weighs: each row read becomes a map.
const QString mergedColumns = QStringLiteral(
    "client_uuid, server_order_id, daily_seq, order_status, payment_status, items_json, notes, server_shift_id, "
    "other_terminal_id");
const QString byServerIdSql =
    QStringLiteral("SELECT %1 FROM local_orders WHERE server_order_id = ? LIMIT 1").arg(mergedColumns);
const QString byClientUuidSql =
    QStringLiteral("SELECT %1 FROM local_orders WHERE client_uuid = ? LIMIT 1").arg(mergedColumns);

const QString updateSql = QStringLiteral(
    "UPDATE local_orders SET server_order_id = ?, daily_seq = ?, display_order_id = ?, order_type = ?, "
    "payment_method = ?, customer_name = ?, customer_phone = ?, order_status = ?, payment_status = ?, subtotal = ?, "
    "tax_amount = ?, discount_amount = ?, total_amount = ?, amount_tendered = ?, change_due = ?, items_json = ?, "
    "notes = ?, updated_at = ?, sync_status = ?, server_shift_id = ?, other_terminal_id = ? WHERE client_uuid = ?");
const QString deleteTwinSql = QStringLiteral("DELETE FROM local_orders WHERE client_uuid = ?");
const QString insertSql = QStringLiteral(
    "INSERT OR REPLACE INTO local_orders (client_uuid, server_order_id, daily_seq, display_order_id, order_type, "
    "order_status, payment_status, payment_method, customer_name, customer_phone, subtotal, tax_amount, "
    "discount_amount, total_amount, amount_tendered, change_due, items_json, notes, created_at, updated_at, "
    "sync_status, shift_id, server_shift_id, other_terminal_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString clientUuidColumn = QStringLiteral("client_uuid");
const QString serverOrderIdColumn = QStringLiteral("server_order_id");
const QString dailySeqColumn = QStringLiteral("daily_seq");
const QString orderStatusColumn = QStringLiteral("order_status");
const QString paymentStatusColumn = QStringLiteral("payment_status");
const QString itemsJsonColumn = QStringLiteral("items_json");
const QString notesColumn = QStringLiteral("notes");
const QString serverShiftIdColumn = QStringLiteral("server_shift_id");
const QString otherTerminalIdColumn = QStringLiteral("other_terminal_id");

const QString emptyLines = QStringLiteral("[]");

QVariant valueOr(const std::optional<qint64>& value, const QVariant& fallback)
{
    return value ? QVariant(*value) : fallback;
}

QVariant valueOr(const std::optional<QString>& value, const QVariant& fallback)
{
    return value ? QVariant(*value) : fallback;
}

struct Merged {
    const OrderSummary& summary;
    qint64 serverId = 0;
    std::optional<qint64> thisTerminal;

    bool hasServerId() const { return serverId >= 1; }

    // The row's other terminal as the summary tells it: the terminal it names
    // when that is not this one, none when it names this one, and what the
    // row holds when it names none (or this terminal's number is unknown).
    QVariant otherTerminal(const QVariant& stored) const
    {
        if (!summary.terminalId || !thisTerminal) {
            return stored;
        }
        return *summary.terminalId == *thisTerminal ? QVariant() : QVariant(*summary.terminalId);
    }

    QString localStatus() const
    {
        if (summary.isPaid()) {
            return OrderStatuses::completed;
        }
        return summary.isUnpaid() ? OrderStatuses::inKitchen : OrderStatuses::open;
    }

    double subtotal() const { return summary.subtotal > 0 ? summary.subtotal : summary.total; }

    // The back end's money, as both writes bind it: subtotal, tax, discount,
    // total, amount tendered and change due. The discount goes with the
    // others, so a refund gives back what was paid.
    QVariantList figures() const
    {
        return {subtotal(),    summary.taxAmount,  summary.discountAmount,
                summary.total, summary.amountPaid, summary.balanceDue};
    }

    // The back end's lines: its text when it holds a list with lines, else its
    // parsed lines. Text that is no list is not stored: the local readers
    // would fail on it for good.
    std::optional<QString> lines() const
    {
        if (summary.itemsJson && !summary.itemsJson->isEmpty() && *summary.itemsJson != emptyLines) {
            try {
                StoredOrderLines::decode(*summary.itemsJson);
                return summary.itemsJson;
            } catch (const std::exception&) {
                qDebug().noquote() << QStringLiteral(
                                          "⚠️ [LocalOrderRepository]: Ignoring unreadable lines of order %1")
                                          .arg(summary.uniqueKey());
            }
        }
        if (!summary.items.isEmpty()) {
            return QString::fromStdString(toJsonArray(summary.items).dump());
        }
        return std::nullopt;
    }

    QString createdAt(const QString& now) const
    {
        return summary.createdAt.isValid() ? summary.createdAt.toLocalTime().toString(Qt::ISODateWithMs) : now;
    }
};

std::optional<SqlRow> findLocalRow(Db& database, const Merged& order)
{
    if (order.hasServerId()) {
        if (auto row = database.queryFirstDirect(byServerIdSql, {order.serverId})) {
            return row;
        }
    }
    const std::optional<QString>& clientUuid = order.summary.clientUuid;
    if (clientUuid && !clientUuid->isEmpty()) {
        return database.queryFirstDirect(byClientUuidSql, {*clientUuid});
    }
    return std::nullopt;
}

void updateRow(Db& database, const SqlRow& row, const Merged& order, const UnconfirmedWork& waiting, const QString& now)
{
    const OrderSummary& summary = order.summary;
    const QString key = row.value(clientUuidColumn).toString();
    const QString storedLines = row.value(itemsJsonColumn).toString();
    const bool isProtected =
        waiting.names(key, order.hasServerId() ? std::optional<qint64>(order.serverId) : std::nullopt);
    // Work still on its way (a refund, a round) is in the stored lines only.
    const QString lines = isProtected && !storedLines.isEmpty()
        ? storedLines
        : order.lines().value_or(storedLines.isEmpty() ? emptyLines : storedLines);

    QVariant orderStatus = order.localStatus();
    QVariant paymentStatus = summary.paymentStatus;
    if (isProtected) {
        orderStatus = row.value(orderStatusColumn).isNull() ? orderStatus : row.value(orderStatusColumn);
        paymentStatus = row.value(paymentStatusColumn).isNull() ? paymentStatus : row.value(paymentStatusColumn);
    }
    // A summary without a server id must not erase the one the row has.
    const QVariant serverId = order.hasServerId() ? QVariant(order.serverId) : row.value(serverOrderIdColumn);
    // The back end's shift, as its statuses, only once no work of the order
    // waits here; which of this terminal's shifts took it stays as it is.
    const QVariant shiftId = valueOr(isProtected ? std::nullopt : summary.shiftId, row.value(serverShiftIdColumn));

    QVariantList values{serverId,
                        valueOr(summary.dailySeq, row.value(dailySeqColumn)),
                        summary.displayOrderNumber(),
                        summary.orderType,
                        summary.paymentMethod,
                        summary.customerName,
                        summary.telephone,
                        orderStatus,
                        paymentStatus};
    values << order.figures() << lines << valueOr(summary.tableNumber, row.value(notesColumn)) << now
           << (isProtected ? OrderSyncStatuses::pending : OrderSyncStatuses::synced) << shiftId
           << order.otherTerminal(row.value(otherTerminalIdColumn)) << key;
    database.execDirect(updateSql, values);

    if (order.hasServerId() && key != ServerRowKey::of(order.serverId)) {
        database.execDirect(deleteTwinSql, {ServerRowKey::of(order.serverId)});
    }
}

void insertRow(Db& database, const Merged& order, const QString& now)
{
    const OrderSummary& summary = order.summary;
    const bool hasClientUuid = summary.clientUuid && !summary.clientUuid->isEmpty();
    const QString key = hasClientUuid ? *summary.clientUuid : ServerRowKey::of(order.serverId);
    QVariantList values{key,
                        order.hasServerId() ? QVariant(order.serverId) : QVariant(),
                        summary.dailySeq.value_or(order.serverId),
                        summary.displayOrderNumber(),
                        summary.orderType,
                        order.localStatus(),
                        summary.paymentStatus,
                        summary.paymentMethod,
                        summary.customerName,
                        summary.telephone};
    // An order sold on another terminal keeps the shift the back end names:
    // untagged, it would count in this terminal's shift open when it was made.
    // `shift_id` holds it too, as builds before the two keys read it.
    values << order.figures() << order.lines().value_or(emptyLines) << sqlNullable(summary.tableNumber)
           << order.createdAt(now) << now << OrderSyncStatuses::synced << sqlNullable(summary.shiftId)
           << sqlNullable(summary.shiftId) << order.otherTerminal(QVariant());
    database.execDirect(insertSql, values);
}

void mergeOne(Db& database, const OrderSummary& summary, const UnconfirmedWork& waiting, const QString& now,
              std::optional<qint64> thisTerminal)
{
    const Merged order{summary, summary.orderId, thisTerminal};
    const bool hasClientUuid = summary.clientUuid && !summary.clientUuid->isEmpty();
    if (!order.hasServerId() && !hasClientUuid) {
        // Nothing could ever address such a row again.
        qDebug().noquote() << QStringLiteral(
            "⚠️ [LocalOrderRepository]: Skipping a server order without id or client key");
        return;
    }
    if (const std::optional<SqlRow> row = findLocalRow(database, order)) {
        updateRow(database, *row, order, waiting, now);
    } else {
        insertRow(database, order, now);
    }
}

} // namespace

namespace ServerOrderMerge {

void merge(Db& database, const QList<OrderSummary>& summaries, const QString& now, std::optional<qint64> thisTerminal)
{
    // The merge writes no outbox rows, so what waits is read once.
    const UnconfirmedWork waiting = UnconfirmedWork::read(database);
    for (const OrderSummary& summary : summaries) {
        mergeOne(database, summary, waiting, now, thisTerminal);
    }
}

} // namespace ServerOrderMerge
