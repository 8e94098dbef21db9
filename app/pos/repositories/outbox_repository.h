#pragma once

#include "core/utils/json.h"
#include "pos/repositories/outbox_item.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class LocalDatabaseService;

// The durable queue of back-end work not yet confirmed (`pos_outbox`). Rows
// are addressed by their client key; payloads are stored as compact JSON with
// keys in insertion order, which the server order merge relies on when it
// searches payload text. Every operation fails with the database's error; none
// is caught here.
class OutboxRepository {
public:
    explicit OutboxRepository(LocalDatabaseService& database);

    // Adds a "pending" row. A client key already queued fails with SQLite's
    // unique-constraint error and leaves the existing row as it was.
    QCoro::Task<> enqueue(QString actionType, QString clientUuid, Json payload);
    // "synced" stamps `synced_at` and clears the error; "failed" counts a
    // retry; every status stamps `last_attempt_at`. An unknown key is no error.
    QCoro::Task<> markStatus(QString clientUuid, QString status, std::optional<QString> errorMessage = std::nullopt);

    // "pending" and "failed" rows, oldest first, at most 200.
    QCoro::Task<QList<OutboxItem>> getPendingItems();
    // Rows of any status, newest first, at most 100.
    QCoro::Task<QList<OutboxItem>> getAllRecentItems();
    QCoro::Task<int> getPendingCount();
    QCoro::Task<int> getDeadLetterCount();
    QCoro::Task<std::optional<OutboxItem>> getItem(QString clientUuid);

    // Replaces the payload only; status, counters and times stay.
    QCoro::Task<> updatePayload(QString clientUuid, Json payload);

    // After the back end accepted an order made offline: queued refunds of it
    // get the server order id, and their lines the server's line ids.
    // `lineItems` is a list of maps (`line_index`, `menu_id`, `order_menu_id`).
    QCoro::Task<> updatePendingRefundServerOrderId(QString orderClientUuid, qint64 serverOrderId, Json lineItems);
    // After a customer made offline received its server id.
    QCoro::Task<> updatePendingOrdersCustomerId(QString customerClientUuid, qint64 serverCustomerId);
    // After a shift opened offline received its server id.
    QCoro::Task<> updatePendingShiftId(qint64 serverShiftId, QString localShiftUuid);

private:
    QCoro::Task<QList<OutboxItem>> _readItems(QString sql, QVariantList values);
    QCoro::Task<int> _count(QString sql, QVariantList values);

    LocalDatabaseService& _database;
};
