#pragma once

#include "core/storage/db.h"
#include "core/utils/json.h"
#include "pos/repositories/outbox_item.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class LocalDatabaseService;

// Work for the back end as a user action queues it.
struct OutboxEntry {
    QString actionType;
    QString clientUuid; // also the idempotency key of the request
    Json payload = Json::object();
};

// The statements on `pos_outbox` that other repositories' jobs run inside
// their own transaction, so that what one user action queues commits with
// everything else it writes. They run on the database worker, open no
// transaction of their own and fail with the database's error.
class OutboxRows {
public:
    // Adds a "pending" row, created at `createdAt` (local ISO-8601 text) or
    // else now. A client key already queued fails with SQLite's
    // unique-constraint error. The payload must be a JSON object.
    static void enqueue(Db& database, const OutboxEntry& entry, std::optional<QString> createdAt = std::nullopt);
    // Queues the entry as a fresh "pending" row at the end of the queue,
    // replacing any row of its key; yields the new row's id.
    static qint64 replace(Db& database, const OutboxEntry& entry, const QString& createdAt);
    // The row of a client key as stored, to be put back with `restore`.
    static std::optional<SqlRow> row(Db& database, const QString& clientUuid);
    static std::optional<OutboxItem> item(Db& database, const QString& clientUuid);
    static void restore(Db& database, const SqlRow& row);
    static void cancel(Db& database, qint64 rowId);
    // Replaces the payload only; status, counters and times stay.
    static void updatePayload(Db& database, const QString& clientUuid, const Json& payload);
    // As OutboxRepository::markStatus.
    static void markStatus(Db& database, const QString& clientUuid, const QString& status,
                           const std::optional<QString>& errorMessage = std::nullopt);
    // As markStatus, at `time` (from markTime): the marks of one job share it,
    // as reading the clock for each of hundreds of rows costs more than the row.
    static void markStatus(Db& database, const QString& clientUuid, const QString& status,
                           const std::optional<QString>& errorMessage, const QString& time);
    static QString markTime();
    // Withdraws the queued creation or settlement of an order the back end
    // never saw, while it still waits ("pending", "failed"); one a pass has
    // taken or delivered is left as it is (isCreationHeld).
    static void cancelOrderCreation(Db& database, const QString& orderClientUuid);
    // Withdraws the work queued on an order the back end never saw (named by
    // its client key): its refunds not yet sent, those a pass holds included,
    // and its settlements and rounds that still wait ("pending", "failed").
    static void cancelQueuedOrderWork(Db& database, const QString& orderClientUuid);
    // Whether a pass has taken one of the settlements or rounds queued on an
    // order the back end never saw (named by its client key).
    static bool isOrderWorkHeld(Db& database, const QString& orderClientUuid);
    // Whether a pass has taken the order's queued creation ("syncing") or
    // delivered it ("synced"): it is no longer rewritten or withdrawn, and
    // what changes the order goes on a row of its own.
    static bool isCreationHeld(Db& database, const QString& orderClientUuid);
    // As OutboxRepository::take.
    static QList<OutboxItem> take(Db& database, const QStringList& clientUuids);
    // Settlements of house credit still to be sent or sent, not withdrawn,
    // newest first: `id`, `client_uuid`, `payload_json`, `created_at`.
    static QList<SqlRow> queuedSettlements(Db& database);
    // As OutboxRepository::markTaken, at `time` (from markTime).
    static void markTaken(Db& database, const QStringList& clientUuids, const QString& status,
                          const std::optional<QString>& errorMessage, const QString& time);
    // As OutboxRepository::updatePendingRefundServerOrderId for each order in
    // turn, reading the unsent refunds once.
    struct AcceptedOrder {
        QString clientUuid;
        qint64 serverOrderId = 0;
        Json lineItems = Json::array();
    };
    static void patchPendingRefunds(Db& database, const QList<AcceptedOrder>& orders);
};

// The keys and order ids that work not yet confirmed by the back end names,
// read once so that many orders can be checked against them.
class UnconfirmedWork {
public:
    static UnconfirmedWork read(Db& database);

    // Whether that work names the order: by a row's key `clientUuid`, by its
    // "srv_" key or the server id in a payload (given `serverOrderId`), or by
    // "order_client_uuid" in a payload. Payloads are matched as stored text.
    bool names(const QString& clientUuid, std::optional<qint64> serverOrderId) const;

private:
    QSet<QString> _rowKeys;
    QSet<QString> _namedClientUuids; // as JSON text, quotes included
    QSet<qint64> _namedOrderIds;
};

// How many rows wait to be sent ("pending", "failed") and how many were given up.
struct OutboxCounts {
    int pending = 0;
    int deadLetter = 0;
};

// The durable queue of back-end work not yet confirmed (`pos_outbox`). Rows
// are addressed by their client key; payloads are stored as compact JSON with
// keys in insertion order, which the server order merge relies on when it
// searches payload text. Every operation fails with the database's error; none
// is caught here.
class OutboxRepository : public QObject {
public:
    explicit OutboxRepository(LocalDatabaseService& database);

    // Adds a "pending" row. A client key already queued fails with SQLite's
    // unique-constraint error and leaves the existing row as it was.
    QCoro::Task<> enqueue(QString actionType, QString clientUuid, Json payload);
    // "synced" stamps `synced_at` and clears the error; "failed" counts a
    // retry; every status stamps `last_attempt_at`. An unknown key is no error.
    QCoro::Task<> markStatus(QString clientUuid, QString status, std::optional<QString> errorMessage = std::nullopt);
    // Takes for sending the rows of `clientUuids` that still wait ("pending"
    // or "failed"): marks them "syncing" and reads them, as stored now, in one
    // statement, so nothing rewrites or withdraws them between the read and the
    // mark. Yields the rows taken, in the order of `clientUuids`; a row not
    // taken (withdrawn, sent or gone meanwhile) is not there.
    QCoro::Task<QList<OutboxItem>> take(QStringList clientUuids);
    // What became of rows a pass took, marked as markStatus marks, only on
    // those still "syncing": a row withdrawn meanwhile stays withdrawn.
    QCoro::Task<> markTaken(QStringList clientUuids, QString status,
                            std::optional<QString> errorMessage = std::nullopt);

    // "pending" and "failed" rows, oldest first, at most 200.
    QCoro::Task<QList<OutboxItem>> getPendingItems();
    // Rows of any status, newest first, at most 100.
    QCoro::Task<QList<OutboxItem>> getAllRecentItems();
    QCoro::Task<int> getPendingCount();
    // Both counts in one read.
    QCoro::Task<OutboxCounts> getCounts();
    QCoro::Task<std::optional<OutboxItem>> getItem(QString clientUuid);
    // The row that opens the shift keyed `shiftUuid` at the back end: its
    // "shift_open" row, or the "shift_handover" row that opened it here for
    // the incoming cashier.
    QCoro::Task<std::optional<OutboxItem>> getShiftOpening(QString shiftUuid);
    // Whether a row of one of `actionTypes` has not gone through yet: it waits
    // to be sent ("pending", "failed") or a pass is sending it ("syncing").
    QCoro::Task<bool> hasUnsentRowsOf(QStringList actionTypes);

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

    // Steps of every open of the database, run before any job; see
    // LocalDatabaseService. Work left "syncing" by a stopped register is
    // offered again; finished work ("synced", "canceled") created more than a
    // week ago is pruned.
    static void requeueInterruptedRows(Db& database);
    static void pruneFinishedRows(Db& database);

private:
    QCoro::Task<QList<OutboxItem>> _readItems(QString sql, QVariantList values);
    QCoro::Task<int> _count(QString sql, QVariantList values);

    LocalDatabaseService& _database;
};
