#pragma once

#include "core/models/cash_drop_result.h"
#include "core/models/close_shift_result.h"
#include "core/models/order_keys.h"
#include "core/models/shift_summary.h"
#include "core/models/x_report_data.h"
#include "core/storage/db.h"
#include "core/utils/json.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/repositories/shift_keys.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class Clock;
class LocalDatabaseService;
class PinSealer;

// The statements on `local_shifts` that other repositories' jobs run inside
// their own transaction. They run on the database worker, open no transaction
// of their own and fail with the database's error.
class ShiftRows {
public:
    // What a sale needs of the active shift.
    struct ActiveKeys {
        qint64 id = 0; // the back end's id once known, else the row key
        qint64 rowKey = 0;
        std::optional<qint64> serverShiftId;
        std::optional<QString> shiftUuid;
        QString openedAt; // local ISO-8601 text

        ShiftKeys keys() const;
        // Whether a shift id a caller holds names this shift: its row key or
        // its back-end id. A record read before the back end numbered the
        // shift still holds the row key.
        bool isNamedBy(qint64 shiftId) const;
    };

    // The active shift's keys; none without one, or when the read fails.
    static std::optional<ActiveKeys> activeKeys(Db& database);
    // Adds a signed amount to the drawer of the shift row `shiftRowKey`, else
    // of the active shift; nothing without one.
    static void addToDrawer(Db& database, double amount, std::optional<qint64> shiftRowKey = std::nullopt);
    // Adds the cash taken for a house-credit settlement to the active shift's
    // drawer and to the settlements it keeps apart, in one statement; nothing
    // without an active shift.
    static void addSettlementCash(Db& database, double amount);
    // Keeps apart, on the shift row `shiftRowKey`, cash its drawer gave back
    // for an order another shift took (the drawer move itself is addToDrawer's).
    static void addCashRefundedForOtherShifts(Db& database, double amount, qint64 shiftRowKey);
};

// The till's shifts on this terminal (`local_shifts`): the drawer's running
// cash while the back end cannot be reached, the offline handover and waste
// close with their outbox rows, and the offline X and Z reports.
//
// The active shift is the "open" row with the highest row key. A record's `id`
// is the back end's id once the row has one, else the row key; statements
// address rows by the row key read with them, and a back-end id is matched only
// against `server_shift_id`, so the two never stand in for each other.
//
// Each operation writes in one transaction, its outbox row included: a failure
// leaves nothing of it. PINs that go into outbox payloads are sealed.
class LocalShiftRepository : public QObject {
    Q_OBJECT

public:
    LocalShiftRepository(LocalDatabaseService& database, const PinSealer& pinSealer, const Clock& clock);

    // With the unsettled count and total of the terminal's unpaid orders. Never
    // fails: any failure gives none.
    QCoro::Task<std::optional<ShiftSummary>> getActiveShift();
    // As ShiftRows::activeKeys.
    QCoro::Task<std::optional<ShiftRows::ActiveKeys>> getActiveShiftKeys();
    // Stores a shift from the back end (keyed "server_shift_<id>") or updates
    // the drawer figures and status of the row that already carries its id.
    // Yields the shift as its row reads afterwards (a row closed here stays
    // closed); never fails: a failure yields none.
    QCoro::Task<std::optional<ShiftSummary>> cacheServerShift(ShiftSummary shift);
    QCoro::Task<ShiftSummary> openShiftLocally(QString openedAt, QString shiftUuid, qint64 userId, QString userName,
                                               double openingFloat);

    // Lookups never fail: no row or any failure gives none.
    QCoro::Task<std::optional<ShiftSummary>> getLastShift();
    QCoro::Task<std::optional<ShiftSummary>> getShiftById(qint64 rowKey);
    QCoro::Task<std::optional<ShiftSummary>> getShiftByUuid(QString shiftUuid);

    // The shift of `shiftUuid` takes the back end's id, and so do the orders
    // it took that name no back-end shift yet; then emits
    // serverShiftIdReconciled.
    QCoro::Task<> reconcileServerShiftId(QString shiftUuid, qint64 serverShiftId);

    // Exactly "paid_in" adds to the drawer; any other type takes out.
    QCoro::Task<CashDropResult> recordCashDropLocally(QString type, double amount);
    // Adds a signed amount to the active shift's drawer; nothing without one.
    QCoro::Task<> updateShiftCashDrawer(double amount);

    // Closes the active shift as handed over and moves the open orders of the
    // whole terminal (not refunded or voided ones) to the incoming cashier's
    // shift, which yields.
    // - Without `acceptedShift`: the incoming shift is opened here with the
    //   drawer carried over; with `shouldQueue` a "shift_handover" outbox row
    //   carries the handover to the back end.
    // - With `acceptedShift` (the back end's answer to the same handover): that
    //   shift is cached and takes the orders; nothing is opened or queued.
    // `handoverKey` is the row's key, by default "handover_<epoch ms>".
    QCoro::Task<ShiftSummary> handoverShiftLocally(bool shouldQueue, qint64 incomingStaffId, QString incomingStaffName,
                                                   QString pin, qint64 fallbackShiftId,
                                                   std::optional<ShiftSummary> acceptedShift = std::nullopt,
                                                   std::optional<QString> handoverKey = std::nullopt);
    // Writes off every open order of the terminal (not refunded or voided ones)
    // as waste, cancels the queued creation of those the back end never saw
    // (one a pass has taken gets a queued void instead), and closes the shift. Yields the orders written off.
    // `wasteKey` is the queued row's key, by default "waste_<epoch ms>".
    QCoro::Task<QList<OrderKeys>> closeWasteLocally(bool shouldQueue, QString managerPin, QString reasonNote,
                                                    qint64 fallbackShiftId,
                                                    std::optional<QString> wasteKey = std::nullopt);

    // Closes the active shift after the blind count, with its Z report.
    QCoro::Task<CloseShiftResult> closeShiftLocally(QString closedAt, Json denominations, double countedCash);
    QCoro::Task<XReportData> getXReportLocally(ShiftSummary shift);

    // The offline forms of opening, closing and cash drops: the shift's change
    // and the action's outbox row commit in one transaction. A close or cash
    // drop the local store refuses queues nothing. Their rows start with the
    // active shift's ids as its row reads then ("shift_id": its back-end id or
    // 0, "local_shift_id", "shift_uuid"), followed by the action's payload.
    // The action's PINs are sealed before its row is written.
    QCoro::Task<ShiftSummary> openShiftQueued(QString openedAt, QString shiftUuid, qint64 userId, QString userName,
                                              double openingFloat, OutboxEntry action);
    QCoro::Task<CloseShiftResult> closeShiftQueued(QString closedAt, Json denominations, double countedCash,
                                                   OutboxEntry action);
    QCoro::Task<CashDropResult> recordCashDropQueued(QString type, double amount, OutboxEntry action);

signals:
    // The shift keyed `shiftUuid`, opened here, is known by its back-end id
    // from now on.
    void serverShiftIdReconciled(QString shiftUuid);

private:
    static ShiftSummary _mapRowToShiftSummary(const SqlRow& row, qint64 unsettledCount = 0, double unsettledTotal = 0);
    // On the worker, against the active shift's row (none: refused).
    static CashDropResult _recordCashDrop(Db& database, const std::optional<SqlRow>& row, const QString& type,
                                          double amount, qint64 cashDropId);
    static CloseShiftResult _closeActiveShift(Db& database, const std::optional<SqlRow>& row, const QString& closedAt,
                                              const QString& denominationsText, double countedCash);
    QCoro::Task<std::optional<ShiftSummary>> _readShift(QString sql, QVariantList values);
    Json _sealedPin(const QString& pin) const;
    OutboxEntry _sealed(OutboxEntry action) const;

    LocalDatabaseService& _database;
    const PinSealer& _pinSealer;
    const Clock& _clock;
};
