/*
 * Keeps the register's shifts in `local_shifts` and carries out their life on the terminal:
 * opening, cash movements, handover, waste close, Z close and the reports drawn from them. Public
 * methods pack their arguments into a job for the database service, and the helpers above them run
 * inside such jobs. The active shift is not held in memory; a step that needs it looks up the
 * newest open row again. A shift goes by its row key and, once numbered, by a back-end id, and
 * much of the code translates between the two. Where an action must also reach the back end, its
 * outbox row is written in the same transaction as the shift change, with PINs sealed first.
 */
#include "pos/repositories/local_shift_repository.h"

#include "core/constants/outbox_actions.h"
#include "core/models/cash_drop_payload.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/utils/clock.h"
#include "core/utils/json_read.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/repositories/queued_order_work.h"
#include "pos/repositories/shift_report_figures.h"

#include <QDateTime>
#include <QDebug>

#include <cmath>
#include <exception>

namespace {

// A written-off order's void names no reason of the void dialog's own.
const QString wasteVoidReasonCode = QStringLiteral("other");

const QString idColumn = QStringLiteral("id");
const QString shiftUuidColumn = QStringLiteral("shift_uuid");
const QString serverShiftIdColumn = QStringLiteral("server_shift_id");
const QString userIdColumn = QStringLiteral("user_id");
const QString userNameColumn = QStringLiteral("user_name");
const QString openingFloatColumn = QStringLiteral("opening_float");
const QString currentCashColumn = QStringLiteral("current_cash");
const QString paidInColumn = QStringLiteral("paid_in");
const QString paidOutColumn = QStringLiteral("paid_out");
const QString settlementCashColumn = QStringLiteral("tab_settlements_cash");
const QString otherShiftsCashColumn = QStringLiteral("cash_refunded_for_other_shifts");
const QString openedAtColumn = QStringLiteral("opened_at");
const QString statusColumn = QStringLiteral("status");

// The active shift is the newest row still open.
const QString newestOpenRow = QStringLiteral("FROM local_shifts WHERE status = 'open' ORDER BY id DESC LIMIT 1");
const QString activeShiftSql = QStringLiteral("SELECT * ") + newestOpenRow;
// Selects only the columns ShiftRows::activeKeys reads.
const QString activeKeysSql = QStringLiteral("SELECT id, shift_uuid, server_shift_id, opened_at ") + newestOpenRow;
// Used as a subquery, so an update finds the active row by itself. With no open shift it yields
// NULL, which equals no id, and the update changes nothing.
const QString activeRowKeySql = QStringLiteral("(SELECT id ") + newestOpenRow + QStringLiteral(")");
const QString lastShiftSql = QStringLiteral("SELECT * FROM local_shifts ORDER BY id DESC LIMIT 1");
const QString shiftByIdSql = QStringLiteral("SELECT * FROM local_shifts WHERE id = ? LIMIT 1");
const QString shiftByUuidSql = QStringLiteral("SELECT * FROM local_shifts WHERE shift_uuid = ? LIMIT 1");
// A back-end shift's row: the one that carries its id, or one cached under its
// key before rows carried the id.
const QString serverShiftRowSql =
    QStringLiteral("SELECT id FROM local_shifts WHERE server_shift_id = ? OR shift_uuid = ? ORDER BY id DESC LIMIT 1");
const QString rowKeyByUuidSql = QStringLiteral("SELECT id FROM local_shifts WHERE shift_uuid = ? LIMIT 1");
const QString keptApartCashSql =
    QStringLiteral("SELECT tab_settlements_cash, cash_refunded_for_other_shifts FROM local_shifts WHERE id = ?");
// The trailing 1 marks the row as synced, since its values came from the back end. Cash refunded
// for other shifts is not among the columns and is left to its default.
const QString insertCachedShiftSql = QStringLiteral(
    "INSERT INTO local_shifts (shift_uuid, server_shift_id, user_id, user_name, opening_float, current_cash, "
    "paid_in, paid_out, tab_settlements_cash, opened_at, status, is_synced) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
// A row this terminal closed stays closed: a back end that still holds the
// shift open has not yet had its close.
const QString updateCachedShiftSql =
    QStringLiteral("UPDATE local_shifts SET server_shift_id = ?, current_cash = ?, paid_in = ?, paid_out = ?, "
                   "tab_settlements_cash = ?, status = CASE WHEN status = 'open' THEN ? ELSE status END, "
                   "is_synced = 1 WHERE id = ?");
// Both cash totals start at zero and no back-end id is written; reconcileServerShiftId fills that
// in later.
const QString insertOpenShiftSql = QStringLiteral(
    "INSERT INTO local_shifts (shift_uuid, user_id, user_name, opening_float, current_cash, paid_in, paid_out, "
    "opened_at, status, is_synced) VALUES (?, ?, ?, ?, ?, 0.0, 0.0, ?, 'open', ?)");
const QString reconcileSql =
    QStringLiteral("UPDATE local_shifts SET server_shift_id = ?, is_synced = 1 WHERE shift_uuid = ?");
// The sums are worked out in SQL from the stored values, so the cash already in the row need not
// be read first. The first value is the signed drawer change, the next two are plain amounts.
const QString cashDropSql = QStringLiteral(
    "UPDATE local_shifts SET current_cash = current_cash + ?, paid_in = paid_in + ?, paid_out = paid_out + ? "
    "WHERE id = ?");
const QString drawerSql =
    QStringLiteral("UPDATE local_shifts SET current_cash = current_cash + ? WHERE id = ") + activeRowKeySql;
const QString drawerOfRowSql = QStringLiteral("UPDATE local_shifts SET current_cash = current_cash + ? WHERE id = ?");
const QString otherShiftsCashSql = QStringLiteral(
    "UPDATE local_shifts SET cash_refunded_for_other_shifts = cash_refunded_for_other_shifts + ? WHERE id = ?");
// Both columns rise by the same amount. _mapRowToShiftSummary subtracts the settlement sum from
// the drawer again, so settling a tab does not show up as a cash sale.
const QString settlementCashToDrawerSql = QStringLiteral("UPDATE local_shifts SET current_cash = current_cash + ?, "
                                                         "tab_settlements_cash = tab_settlements_cash + ? WHERE id = ")
    + activeRowKeySql;
// Unlike the two closing statements below, this one also writes the drawer's cash, the figure the
// next shift starts from.
const QString handedOverSql = QStringLiteral(
    "UPDATE local_shifts SET status = 'closed_handover', closed_at = ?, current_cash = ?, is_synced = ? WHERE id = ?");
const QString closeByRowKeySql =
    QStringLiteral("UPDATE local_shifts SET status = 'closed', closed_at = ?, is_synced = ? WHERE id = ?");
// Without an active row the caller's shift id names the shift: the row that
// carries it as its back-end id, else the row with that key and no back-end id.
const QString closeByCallerIdSql =
    QStringLiteral("UPDATE local_shifts SET status = 'closed', closed_at = ?, is_synced = ? WHERE id = COALESCE("
                   "(SELECT id FROM local_shifts WHERE server_shift_id = ? ORDER BY id DESC LIMIT 1), "
                   "(SELECT id FROM local_shifts WHERE id = ? AND (server_shift_id IS NULL OR server_shift_id < 1)))");
// Leaves the row unsynced whichever way it is closed. The counted cash has no column here and goes
// only into the report.
const QString zCloseSql = QStringLiteral(
    "UPDATE local_shifts SET status = 'closed', closed_at = ?, denominations_json = ?, is_synced = 0 WHERE id = ?");

void warn(const char* what, const std::exception& error)
{
    qWarning().noquote() << "⚠️ [LocalShiftRepository]:" << what << error.what();
}

// The terminal writes its local time without a zone.
QString localTimeText(const QDateTime& time)
{
    return time.toLocalTime().toString(Qt::ISODateWithMs);
}

QString businessDateOf(const QString& openedAt)
{
    // The first ten characters of an ISO time are its day, YYYY-MM-DD; shorter text is passed on
    // unchanged. A shift's business date is therefore the day it opened, even if it runs past
    // midnight.
    return openedAt.size() >= 10 ? openedAt.left(10) : openedAt;
}

QString textOf(const SqlRow& row, const QString& column, const QString& fallback)
{
    // Only NULL takes the fallback; a stored empty text is returned as it is.
    const QVariant value = row.value(column);
    return value.isNull() ? fallback : value.toString();
}

double realOf(const SqlRow& row, const QString& column, double fallback)
{
    const QVariant value = row.value(column);
    // NULL takes the fallback, but a stored value that does not convert to a number gives 0.
    return value.isNull() ? fallback : value.toDouble();
}

qint64 rowKeyOf(const SqlRow& row)
{
    return row.value(idColumn).toLongLong();
}

// As stored, truncated to a whole number; none when empty.
std::optional<qint64> serverShiftIdOf(const SqlRow& row)
{
    const QVariant value = row.value(serverShiftIdColumn);
    bool isNumber = false;
    // Read as a double so that the text "12.0" still gives 12; converting it straight to an
    // integer would fail. A stored 0 is returned as 0, and callers decide that it is no id.
    const double number = value.toDouble(&isNumber);
    if (value.isNull() || !isNumber) {
        return std::nullopt;
    }
    return qint64(std::trunc(number));
}

std::optional<QString> shiftUuidOf(const SqlRow& row)
{
    const QVariant shiftUuid = row.value(shiftUuidColumn);
    return shiftUuid.isNull() ? std::nullopt : std::optional<QString>(shiftUuid.toString());
}

// The back end's id of a shift, when it has one.
std::optional<qint64> backendIdOf(const ShiftSummary& shift)
{
    // Ids below 1 count as none, so a stored 0 cannot be mistaken for a shift the back end has
    // numbered.
    return shift.serverShiftId.value_or(0) >= 1 ? shift.serverShiftId : std::nullopt;
}

// Where a step reads the active shift and carries on without one, a read that
// fails counts as no active shift.
std::optional<SqlRow> activeRowOrNone(Db& database, const QString& sql = activeShiftSql)
{
    // A caller cannot tell a failed read from having no open shift. closeShiftQueued and
    // recordCashDropQueued query directly instead, so that there a failure ends the transaction.
    try {
        return database.queryFirstDirect(sql);
    } catch (const std::exception& error) {
        warn("could not read the active shift:", error);
        return std::nullopt;
    }
}

// Yields the row's key.
qint64 storeServerShift(Db& database, const ShiftSummary& shift)
{
    // Back-end shift 12 gets the key "server_shift_12". The same key serves to find a row and to
    // create one, so caching a shift again updates its row instead of adding another.
    const QString shiftUuid = QStringLiteral("server_shift_") + QString::number(shift.id);
    const auto row = database.queryFirst(serverShiftRowSql, {shift.id, shiftUuid});
    if (!row) {
        // The values follow the column order of insertCachedShiftSql and have to change together
        // with it.
        return database.insert(insertCachedShiftSql,
                               {shiftUuid, shift.id, shift.userId, shift.userName, shift.openingFloat,
                                shift.expectedCash, shift.paidIn, shift.paidOut, shift.tabSettlementsCash,
                                shift.openedAt, shift.status});
    }
    // An existing row keeps its own client key, user, opening float and opening time. A shift
    // opened on this terminal can therefore take the back end's figures and still be found by its
    // `shift_uuid`.
    database.exec(updateCachedShiftSql,
                  {shift.id, shift.expectedCash, shift.paidIn, shift.paidOut, shift.tabSettlementsCash, shift.status,
                   rowKeyOf(*row)});
    return rowKeyOf(*row);
}

// Builds the record from the values just inserted, without reading the row back.
ShiftSummary openedShift(qint64 rowKey, const QString& shiftUuid, qint64 userId, const QString& userName,
                         double openingFloat, const QString& openedAt, qint64 locationId)
{
    ShiftSummary shift;
    // A shift opened here has no back-end id yet, so its id is the row key as well.
    shift.id = rowKey;
    shift.localRowId = rowKey;
    shift.shiftUuid = shiftUuid;
    shift.userId = userId;
    shift.userName = userName;
    shift.cashierName = userName;
    shift.locationId = locationId;
    shift.status = QStringLiteral("open");
    shift.openingFloat = openingFloat;
    shift.expectedCash = openingFloat;
    shift.businessDate = businessDateOf(openedAt);
    shift.openedAt = openedAt;
    return shift;
}

// The row key of the shift a record stands for: found by its client key, else
// by its back-end id; a record of neither kind carries the row key as its id.
std::optional<qint64> rowKeyOfRecord(Db& database, const ShiftSummary& shift)
{
    // A client key that matches no row is not the end: the search goes on with the back-end id.
    if (shift.shiftUuid && !shift.shiftUuid->isEmpty()) {
        if (const auto row = database.queryFirst(rowKeyByUuidSql, {*shift.shiftUuid})) {
            return rowKeyOf(*row);
        }
    }
    if (const auto backendId = backendIdOf(shift)) {
        const auto row = database.queryFirst(
            serverShiftRowSql, {*backendId, QStringLiteral("server_shift_") + QString::number(*backendId)});
        // With a back-end id but no row the answer is none. Falling back to `id` would be wrong
        // here, because it then holds the back end's number, which may equal the row key of a
        // different shift.
        return row ? std::optional<qint64>(rowKeyOf(*row)) : std::nullopt;
    }
    return shift.id;
}

// A failure while reading ends the scan with what was read: none.
QList<shift_report_figures::ReportOrder> readShiftOrders(Db& database, const std::optional<qint64>& rowKey,
                                                         const ShiftSummary& shift, bool leavesOutVoided)
{
    try {
        // Both keys are passed on, as orders may name the shift by its row key or by its back-end
        // id.
        return OrderRows::shiftOrders(database, {rowKey, backendIdOf(shift)}, shift.openedAt, leavesOutVoided);
    } catch (const std::exception& error) {
        warn("could not read the shift's orders:", error);
    }
    return {};
}

// Unsettled orders are a figure shown with the shift; without them it still shows.
OrderRows::Unsettled unsettledOrNone(Db& database)
{
    try {
        return OrderRows::unsettled(database);
    } catch (const std::exception& error) {
        warn("could not count the unsettled orders:", error);
    }
    return {};
}

CloseShiftResult noShiftToClose()
{
    CloseShiftResult result;
    result.message = QStringLiteral("No active register shift to close.");
    return result;
}

ShiftSummary insertOpenShift(Db& database, const QString& openedAt, const QString& shiftUuid, qint64 userId,
                             const QString& userName, double openingFloat)
{
    // The opening float is bound twice, as the float and as the cash the drawer starts with. The
    // final 0 marks the row as not yet synced.
    const qint64 rowKey =
        database.insert(insertOpenShiftSql, {shiftUuid, userId, userName, openingFloat, openingFloat, openedAt, 0});
    return openedShift(rowKey, shiftUuid, userId, userName, openingFloat, openedAt, 1);
}

// The back-end ids of the shift the row holds, ahead of the action's own keys.
Json withShiftIds(const std::optional<ShiftSummary>& shift, const Json& actionPayload)
{
    Json payload;
    // 0 tells that the back end has not numbered the shift; the row key and client key beside it
    // still name it.
    payload["shift_id"] = shift ? backendIdOf(*shift).value_or(0) : 0;
    payload["local_shift_id"] = shift ? Json(shift->localRowId) : Json();
    payload["shift_uuid"] = shift ? shift->shiftUuid : std::nullopt;
    // Copied last, so a key the action brings itself replaces the one set above: an action with
    // its own `shift_id` keeps it.
    for (const auto& [key, value] : actionPayload.items()) {
        payload[key] = value;
    }
    return payload;
}

// A written-off order the back end has not numbered must not live on there.
// Its queued creation is withdrawn while it still waits; one a pass has taken
// or delivered reaches the back end all the same, so a void follows it, sent
// once the creation has given the order its id.
void withdrawUnnumberedOrder(Db& database, const QString& orderClientUuid, const OrderVoidPayload& waste,
                             const PinSealer& sealer, const QString& now)
{
    if (!OutboxRows::isCreationHeld(database, orderClientUuid)) {
        OutboxRows::cancelOrderCreation(database, orderClientUuid);
        return;
    }
    OutboxEntry voided = QueuedOrderWork::voidEntry(orderClientUuid, std::nullopt, waste);
    // The void carries the manager's PIN as it was entered, so the payload is sealed before it
    // goes into the outbox.
    voided.payload = sealer.sealPins(std::move(voided.payload));
    OutboxRows::enqueue(database, voided, now);
}

} // namespace

LocalShiftRepository::LocalShiftRepository(LocalDatabaseService& database, const PinSealer& pinSealer,
                                           const Clock& clock)
    : _database(database)
    , _pinSealer(pinSealer)
    , _clock(clock)
{
}

// Turns a stored row into the record used elsewhere. The unsettled figures are passed in because
// they are counted over orders and are not part of the row.
ShiftSummary LocalShiftRepository::_mapRowToShiftSummary(const SqlRow& row, qint64 unsettledCount,
                                                         double unsettledTotal)
{
    ShiftSummary shift;
    shift.serverShiftId = serverShiftIdOf(row);
    shift.localRowId = rowKeyOf(row);
    // Row 7 with back-end id 120 gives id 120 and localRowId 7; before it is numbered, both are 7.
    // Code that needs the row has to use localRowId.
    shift.id = backendIdOf(shift).value_or(*shift.localRowId);
    shift.shiftUuid = shiftUuidOf(row);
    const QVariant userId = row.value(userIdColumn);
    shift.userId = userId.isNull() ? 1 : userId.toLongLong();
    shift.userName = textOf(row, userNameColumn, QStringLiteral("Cashier"));
    shift.cashierName = shift.userName;
    shift.locationId = 1;
    shift.status = textOf(row, statusColumn, QStringLiteral("open"));
    shift.openingFloat = realOf(row, openingFloatColumn, 0);
    shift.paidIn = realOf(row, paidInColumn, 0);
    shift.paidOut = realOf(row, paidOutColumn, 0);
    shift.tabSettlementsCash = realOf(row, settlementCashColumn, 0);
    shift.cashRefundedForOtherShifts = realOf(row, otherShiftsCashColumn, 0);
    // Without a stored drawer amount the opening float is taken, as if nothing had moved yet.
    shift.expectedCash = realOf(row, currentCashColumn, shift.openingFloat);
    // The drawer holds the settlements and lacks what it gave back for other
    // shifts' orders; the reports count both on their own.
    const double cashSales = shift.expectedCash - shift.openingFloat - shift.paidIn + shift.paidOut
        - shift.tabSettlementsCash + shift.cashRefundedForOtherShifts;
    // With 350 in the drawer, a float of 100, 20 paid in, 30 paid out, 40 of settlements and 10
    // refunded for other shifts, cash sales are 350 - 100 - 20 + 30 - 40 + 10 = 230. A negative
    // result is shown as 0.
    shift.cashSales = cashSales > 0 ? cashSales : 0;
    shift.unsettledCount = unsettledCount;
    shift.unsettledTotal = unsettledTotal;
    shift.openedAt = textOf(row, openedAtColumn, {});
    shift.businessDate = businessDateOf(shift.openedAt);
    return shift;
}

QCoro::Task<std::optional<ShiftSummary>> LocalShiftRepository::getActiveShift()
{
    auto read = [](Db& database) -> std::optional<ShiftSummary> {
        const auto row = database.queryFirst(activeShiftSql);
        if (!row) {
            return std::nullopt;
        }
        // Counted only once a shift is found. If the count fails, the shift is still returned with
        // the default figures.
        const OrderRows::Unsettled unsettled = unsettledOrNone(database);
        return _mapRowToShiftSummary(*row, unsettled.count, unsettled.total);
    };
    std::optional<ShiftSummary> active;
    // A failed read is logged and looks to the caller like having no active shift.
    try {
        active = co_await _database.run(*this, std::move(read));
    } catch (const std::exception& error) {
        warn("could not read the active shift:", error);
    }
    co_return active;
}

QCoro::Task<std::optional<ShiftRows::ActiveKeys>> LocalShiftRepository::getActiveShiftKeys()
{
    // activeKeys already absorbs a failing query; an error that keeps the job from running still
    // reaches the caller.
    auto read = [](Db& database) { return ShiftRows::activeKeys(database); };
    co_return co_await _database.run(*this, std::move(read));
}

QCoro::Task<std::optional<ShiftSummary>> LocalShiftRepository::cacheServerShift(ShiftSummary shift)
{
    // An id of 0 would give the key "server_shift_0", and all shifts without an id would share
    // that one row.
    if (shift.id < 1) {
        qWarning().noquote() << "⚠️ [LocalShiftRepository]: a back-end shift without an id is not cached";
        co_return std::nullopt;
    }
    auto store = [shift](Db& database) -> std::optional<ShiftSummary> {
        // The inner call stores the shift first and yields its row key; the row is then read back.
        // The result thus shows what is stored, such as a status that stayed closed although the
        // back end still reports the shift as open.
        const auto row = database.queryFirst(shiftByIdSql, {storeServerShift(database, shift)});
        return row ? std::optional<ShiftSummary>(_mapRowToShiftSummary(*row)) : std::nullopt;
    };
    std::optional<ShiftSummary> cached;
    try {
        cached = co_await _database.run(*this, std::move(store));
    } catch (const std::exception& error) {
        warn("could not cache the back end's shift:", error);
    }
    co_return cached;
}

QCoro::Task<ShiftSummary> LocalShiftRepository::openShiftLocally(QString openedAt, QString shiftUuid, qint64 userId,
                                                                 QString userName, double openingFloat)
{
    // Writes only the shift row; openShiftQueued makes the same insert together with an outbox
    // row. A failure reaches the caller, as there is no shift to return.
    auto insert = [=](Db& database) {
        return insertOpenShift(database, openedAt, shiftUuid, userId, userName, openingFloat);
    };
    co_return co_await _database.run(*this, std::move(insert));
}

QCoro::Task<std::optional<ShiftSummary>> LocalShiftRepository::getLastShift()
{
    // The row with the highest key whatever its status, so this can be a closed shift.
    return _readShift(lastShiftSql, {});
}

QCoro::Task<std::optional<ShiftSummary>> LocalShiftRepository::getShiftById(qint64 rowKey)
{
    // Takes the local row key, not the back end's id.
    return _readShift(shiftByIdSql, {rowKey});
}

QCoro::Task<std::optional<ShiftSummary>> LocalShiftRepository::getShiftByUuid(QString shiftUuid)
{
    return _readShift(shiftByUuidSql, {shiftUuid});
}

// Shared by the three lookups above. They are plain functions that return the task at once, so the
// parameters are taken by value: references to their temporaries would dangle when the coroutine
// resumes.
QCoro::Task<std::optional<ShiftSummary>> LocalShiftRepository::_readShift(QString sql, QVariantList values)
{
    auto read = [sql, values](Db& database) -> std::optional<ShiftSummary> {
        const auto row = database.queryFirst(sql, values);
        return row ? std::optional<ShiftSummary>(_mapRowToShiftSummary(*row)) : std::nullopt;
    };
    std::optional<ShiftSummary> shift;
    // An error is logged and yields none, the same answer as for a row that does not exist.
    try {
        shift = co_await _database.run(*this, std::move(read));
    } catch (const std::exception& error) {
        warn("could not read a shift:", error);
    }
    co_return shift;
}

QCoro::Task<> LocalShiftRepository::reconcileServerShiftId(QString shiftUuid, qint64 serverShiftId)
{
    auto reconcile = [shiftUuid, serverShiftId](Db& database) {
        // The shift row and its orders take the id together; otherwise a failure in between could
        // leave orders that do not name the shift's back-end id.
        database.transaction([&] {
            database.exec(reconcileSql, {serverShiftId, shiftUuid});
            // The orders are tagged by row key, so the client key is resolved first. If it matches
            // no row, neither statement changes anything.
            if (const auto row = database.queryFirst(rowKeyByUuidSql, {shiftUuid})) {
                OrderRows::setShiftServerId(database, rowKeyOf(*row), serverShiftId);
            }
        });
    };
    co_await _database.run(*this, std::move(reconcile));
    // Emitted after the job has finished, so a listener that reads the shift finds the new id. A
    // failed job throws at the await above and no signal is sent.
    emit serverShiftIdReconciled(shiftUuid);
}

QCoro::Task<CashDropResult> LocalShiftRepository::recordCashDropLocally(QString type, double amount)
{
    // The current time in milliseconds serves as the id of the drop. It goes into the result only;
    // the shift row stores just the sums.
    const qint64 cashDropId = _clock.now().toMSecsSinceEpoch();
    auto record = [type, amount, cashDropId](Db& database) {
        return _recordCashDrop(database, activeRowOrNone(database), type, amount, cashDropId);
    };
    co_return co_await _database.run(*this, std::move(record));
}

std::optional<ShiftRows::ActiveKeys> ShiftRows::activeKeys(Db& database)
{
    const std::optional<SqlRow> row = activeRowOrNone(database, activeKeysSql);
    if (!row) {
        return std::nullopt;
    }
    ActiveKeys keys;
    keys.rowKey = rowKeyOf(*row);
    keys.serverShiftId = serverShiftIdOf(*row);
    // The back-end id when it is at least 1, else the row key, the same choice
    // _mapRowToShiftSummary makes for a record's id.
    keys.id = keys.serverShiftId.value_or(0) >= 1 ? *keys.serverShiftId : keys.rowKey;
    keys.shiftUuid = shiftUuidOf(*row);
    keys.openedAt = textOf(*row, openedAtColumn, {});
    return keys;
}

ShiftKeys ShiftRows::ActiveKeys::keys() const
{
    // A stored id below 1 is left out, so that orders are not matched against it.
    return {rowKey, serverShiftId.value_or(0) >= 1 ? serverShiftId : std::nullopt};
}

bool ShiftRows::ActiveKeys::isNamedBy(qint64 shiftId) const
{
    // For row 7 with back-end id 120, both 7 and 120 name this shift. Without a back-end id the
    // second comparison is false, as an empty optional equals no number.
    return shiftId == rowKey || shiftId == keys().serverId;
}

// Adds a signed amount, so a negative one takes cash out. With a row key that row is changed even
// if its shift is closed; without one the active shift is, and with no open shift nothing happens.
void ShiftRows::addToDrawer(Db& database, double amount, std::optional<qint64> shiftRowKey)
{
    if (shiftRowKey) {
        database.execDirect(drawerOfRowSql, {amount, *shiftRowKey});
    } else {
        database.execDirect(drawerSql, {amount});
    }
}

// The amount is bound twice, once for the drawer and once for the sum that keeps settlements apart
// from sales.
void ShiftRows::addSettlementCash(Db& database, double amount)
{
    database.execDirect(settlementCashToDrawerSql, {amount, amount});
}

// Only the separate sum grows here; the drawer's own cash is left alone and is changed through
// addToDrawer.
void ShiftRows::addCashRefundedForOtherShifts(Db& database, double amount, qint64 shiftRowKey)
{
    database.execDirect(otherShiftsCashSql, {amount, shiftRowKey});
}

CashDropResult LocalShiftRepository::_recordCashDrop(Db& database, const std::optional<SqlRow>& row,
                                                     const QString& type, double amount, qint64 cashDropId)
{
    // Without a shift nothing is written, and success stays false, which also keeps
    // recordCashDropQueued from queuing the action.
    if (!row) {
        return CashDropResult{.success = false,
                              .message = QStringLiteral("No active shift found to record cash drop."),
                              .cashDropId = 0,
                              .newExpectedCash = 0};
    }
    const bool isPaidIn = CashDropPayload::isPayIn(type);
    const double change = CashDropPayload::drawerChange(type, amount);
    // A pay-in of 20 adds 20 to `paid_in` and 0 to `paid_out`; for other types it is the other way
    // round. The drawer takes the change worked out above.
    database.exec(cashDropSql, {change, isPaidIn ? amount : 0.0, isPaidIn ? 0.0 : amount, rowKeyOf(*row)});
    return CashDropResult{.success = true,
                          .message = QStringLiteral("Cash drop (") + type + QStringLiteral(") recorded locally."),
                          .cashDropId = cashDropId,
                          .newExpectedCash = _mapRowToShiftSummary(*row).expectedCash + change};
}

QCoro::Task<> LocalShiftRepository::updateShiftCashDrawer(double amount)
{
    // Applies to whichever shift is active when the job runs; with none open the amount is not
    // recorded and no error is raised.
    auto adjust = [amount](Db& database) { ShiftRows::addToDrawer(database, amount); };
    co_await _database.run(*this, std::move(adjust));
}

QCoro::Task<ShiftSummary> LocalShiftRepository::handoverShiftLocally(bool shouldQueue, qint64 incomingStaffId,
                                                                     QString incomingStaffName, QString pin,
                                                                     qint64 fallbackShiftId,
                                                                     std::optional<ShiftSummary> acceptedShift,
                                                                     std::optional<QString> handoverKey)
{
    // One reading of the clock gives the closing time, the opening time and the generated keys, so
    // the two shifts meet without a gap.
    const QDateTime now = _clock.now();
    const QString nowText = localTimeText(now);
    // With an accepted shift the back end has already made the handover. The terminal only mirrors
    // it: rows are marked as synced and nothing is queued.
    if (acceptedShift) {
        auto mirror = [nowText, incoming = *acceptedShift](Db& database) {
            database.transaction([&] {
                // The departing shift has to be closed before the incoming one is stored. In the
                // other order the new row could be the newest open one and would be closed in its
                // place.
                if (const auto row = activeRowOrNone(database)) {
                    const double cash = _mapRowToShiftSummary(*row).expectedCash;
                    database.exec(handedOverSql, {nowText, cash, 1, rowKeyOf(*row)});
                }
                const qint64 incomingRowKey = storeServerShift(database, incoming);
                // The orders get both keys, as this shift already has its number in the back end.
                OrderRows::moveOpenOrders(database, {incomingRowKey, incoming.id});
            });
        };
        co_await _database.run(*this, std::move(mirror));
        co_return *acceptedShift;
    }
    const QString epochMs = QString::number(now.toMSecsSinceEpoch());
    // A key given by the caller names the outbox row; otherwise one is made from the time.
    const QString rowKeyText = handoverKey.value_or(QStringLiteral("handover_") + epochMs);
    // Sealed before the job is built, and only when a payload is going to be written.
    const Json sealedPin = shouldQueue ? _sealedPin(pin) : Json();
    auto handOver = [=](Db& database) {
        // Closing, opening, moving the orders and queuing succeed or fail together, so a failure
        // part way does not leave the register without an open shift.
        return database.transaction([&] {
            const auto row = activeRowOrNone(database);
            const std::optional<ShiftSummary> departing =
                row ? std::optional<ShiftSummary>(_mapRowToShiftSummary(*row)) : std::nullopt;
            // The departing shift's expected cash becomes both the float and the drawer of the
            // next one: 350 left behind means the new shift opens with 350. With no departing
            // shift it opens with 0.
            const double cash = departing ? departing->expectedCash : 0;
            const int isSynced = shouldQueue ? 0 : 1;
            if (row) {
                database.exec(handedOverSql, {nowText, cash, isSynced, rowKeyOf(*row)});
            }
            const QString newShiftUuid = QStringLiteral("shift_") + epochMs;
            const qint64 newRowKey = database.insert(
                insertOpenShiftSql, {newShiftUuid, incomingStaffId, incomingStaffName, cash, cash, nowText, isSynced});
            // Needs the key of the row just inserted. There is no back-end id yet;
            // setShiftServerId gives it to the orders when reconcileServerShiftId runs.
            OrderRows::moveOpenOrders(database, {newRowKey, std::nullopt});
            if (shouldQueue) {
                // 0 stands for a departing shift the back end has not numbered; its row key and
                // client key go along in the payload as well.
                const qint64 departingBackendId = departing ? backendIdOf(*departing).value_or(0) : 0;
                Json payload;
                payload["shift_id"] = departingBackendId;
                payload["departing_shift_id"] = departingBackendId;
                // Without an active row the caller's shift id is sent as the departing shift.
                payload["local_shift_id"] = row ? rowKeyOf(*row) : fallbackShiftId;
                payload["shift_uuid"] = departing ? departing->shiftUuid : std::nullopt;
                payload["new_shift_id"] = newRowKey;
                payload["new_shift_uuid"] = newShiftUuid;
                payload["incoming_staff_id"] = incomingStaffId;
                payload["incoming_staff_pin"] = sealedPin;
                payload["incoming_staff_name"] = incomingStaffName;
                payload["manager_pin"] = sealedPin;
                payload["timestamp"] = nowText;
                OutboxRows::enqueue(database, {OutboxActions::shiftHandover, rowKeyText, payload}, nowText);
            }
            // The location carries over from the departing shift, or is 1 when there was none.
            return openedShift(newRowKey, newShiftUuid, incomingStaffId, incomingStaffName, cash, nowText,
                               departing ? departing->locationId : 1);
        });
    };
    co_return co_await _database.run(*this, std::move(handOver));
}

QCoro::Task<QList<OrderKeys>> LocalShiftRepository::closeWasteLocally(bool shouldQueue, QString managerPin,
                                                                      QString reasonNote, qint64 fallbackShiftId,
                                                                      std::optional<QString> wasteKey)
{
    const QDateTime now = _clock.now();
    const QString nowText = localTimeText(now);
    const QString rowKeyText = wasteKey.value_or(QStringLiteral("waste_") + QString::number(now.toMSecsSinceEpoch()));
    const Json sealedPin = shouldQueue ? _sealedPin(managerPin) : Json();
    // The void used for orders without a server id. It holds the PIN as entered, and
    // withdrawUnnumberedOrder seals the payload made from it.
    const OrderVoidPayload waste{
        .reasonNote = reasonNote, .reasonCode = wasteVoidReasonCode, .globalRestock = false, .pin = managerPin};
    // Taken as a pointer so that the copying capture below does not copy the sealer itself. The
    // sealer has to outlive the job.
    const PinSealer* sealer = &_pinSealer;
    auto writeOff = [=](Db& database) {
        return database.transaction([&] {
            // Read before the write-off, but the orders are written off even when no active shift
            // is found.
            const auto row = activeRowOrNone(database);
            const QString wasteMark = QStringLiteral("[WASTE: ") + reasonNote + QLatin1Char(']');
            const QList<OrderKeys> writtenOff = OrderRows::writeOffOpenOrders(database, wasteMark, nowText);
            for (const OrderKeys& order : writtenOff) {
                // A missing id and 0 both mean the back end has not numbered the order. This step
                // does not depend on shouldQueue, since a creation still in the queue would
                // otherwise go out for a canceled order.
                if (order.serverOrderId.value_or(0) == 0) {
                    withdrawUnnumberedOrder(database, order.clientUuid, waste, *sealer, nowText);
                }
            }
            if (shouldQueue) {
                const std::optional<ShiftSummary> active =
                    row ? std::optional<ShiftSummary>(_mapRowToShiftSummary(*row)) : std::nullopt;
                Json payload;
                payload["shift_id"] = active ? backendIdOf(*active).value_or(0) : 0;
                payload["local_shift_id"] = row ? rowKeyOf(*row) : fallbackShiftId;
                payload["shift_uuid"] = active ? active->shiftUuid : std::nullopt;
                payload["reason_note"] = reasonNote;
                payload["manager_pin"] = sealedPin;
                payload["timestamp"] = nowText;
                // Counts all the orders written off, including those whose creation was just
                // withdrawn.
                payload["voided_count"] = writtenOff.size();
                // Queued after the voids above, in the same transaction, so the close is not
                // stored without them.
                OutboxRows::enqueue(database, {OutboxActions::shiftCloseWaste, rowKeyText, payload}, nowText);
            }
            // With nothing queued there is nothing left to send, so the row counts as synced.
            const int isSynced = shouldQueue ? 0 : 1;
            if (row) {
                database.exec(closeByRowKeySql, {nowText, isSynced, rowKeyOf(*row)});
            } else {
                database.exec(closeByCallerIdSql, {nowText, isSynced, fallbackShiftId, fallbackShiftId});
            }
            return writtenOff;
        });
    };
    co_return co_await _database.run(*this, std::move(writeOff));
}

QCoro::Task<CloseShiftResult> LocalShiftRepository::closeShiftLocally(QString closedAt, Json denominations,
                                                                      double countedCash)
{
    const QString denominationsText = QString::fromStdString(denominations.dump());
    // Closes the shift without writing an outbox row; closeShiftQueued does the same work with
    // one.
    auto close = [closedAt, denominationsText, countedCash](Db& database) {
        return _closeActiveShift(database, activeRowOrNone(database), closedAt, denominationsText, countedCash);
    };
    co_return co_await _database.run(*this, std::move(close));
}

// Shared by both ways of closing. It opens no transaction itself, so closeShiftQueued can join it
// with the outbox row.
CloseShiftResult LocalShiftRepository::_closeActiveShift(Db& database, const std::optional<SqlRow>& row,
                                                         const QString& closedAt, const QString& denominationsText,
                                                         double countedCash)
{
    if (!row) {
        return noShiftToClose();
    }
    const ShiftSummary shift = _mapRowToShiftSummary(*row);
    // Voided and canceled orders are left out of the Z report. If the orders cannot be read, the
    // list is empty and the shift is closed all the same.
    const auto orders = readShiftOrders(database, rowKeyOf(*row), shift, true);
    database.exec(zCloseSql, {closedAt, denominationsText, rowKeyOf(*row)});
    CloseShiftResult result;
    result.success = true;
    // The figures come from the row as it was read before the close, together with the cash the
    // cashier counted.
    result.zReport = shift_report_figures::zReport(shift, orders, closedAt, countedCash);
    result.message = QStringLiteral("Shift closed offline. Reconciliation queued for sync.");
    return result;
}

QCoro::Task<XReportData> LocalShiftRepository::getXReportLocally(ShiftSummary shift)
{
    auto report = [shift](Db& database) {
        // A copy takes the fresher sums, while the orders below are still looked up with the
        // record as it was given.
        ShiftSummary reported = shift;
        std::optional<qint64> rowKey;
        // A failure here leaves the figures of the record in place, and the report is still made.
        // If the row key was found before the failure, it is still used to select the orders.
        try {
            rowKey = rowKeyOfRecord(database, shift);
            // The record may predate cash the row has kept apart since.
            if (const auto row = rowKey ? database.queryFirst(keptApartCashSql, {*rowKey}) : std::nullopt) {
                reported.tabSettlementsCash = realOf(*row, settlementCashColumn, 0);
                reported.cashRefundedForOtherShifts = realOf(*row, otherShiftsCashColumn, 0);
            }
        } catch (const std::exception& error) {
            warn("could not find the shift's row:", error);
        }
        // Unlike the Z report, this one is given the voided and canceled orders too.
        return shift_report_figures::xReport(reported, readShiftOrders(database, rowKey, shift, false));
    };
    co_return co_await _database.run(*this, std::move(report));
}

QCoro::Task<ShiftSummary> LocalShiftRepository::openShiftQueued(QString openedAt, QString shiftUuid, qint64 userId,
                                                                QString userName, double openingFloat,
                                                                OutboxEntry action)
{
    const QString nowText = localTimeText(_clock.now());
    // The action is sealed while the job is being made, so no PIN in the clear is carried to the
    // database worker.
    auto open = [=, queued = _sealed(std::move(action))](Db& database) {
        // The shift and its queued action are stored together: if the outbox write fails, the new
        // shift goes too.
        return database.transaction([&] {
            ShiftSummary shift = insertOpenShift(database, openedAt, shiftUuid, userId, userName, openingFloat);
            OutboxRows::enqueue(database, queued, nowText);
            return shift;
        });
    };
    co_return co_await _database.run(*this, std::move(open));
}

QCoro::Task<CloseShiftResult> LocalShiftRepository::closeShiftQueued(QString closedAt, Json denominations,
                                                                     double countedCash, OutboxEntry action)
{
    const QString nowText = localTimeText(_clock.now());
    const QString denominationsText = QString::fromStdString(denominations.dump());
    auto close = [=, queued = _sealed(std::move(action))](Db& database) {
        return database.transaction([&] {
            // Read without the fallback of activeRowOrNone. A failing query throws and undoes the
            // transaction instead of being reported as having no shift to close.
            const auto row = database.queryFirst(activeShiftSql);
            const CloseShiftResult result = _closeActiveShift(database, row, closedAt, denominationsText, countedCash);
            // With no open shift nothing is queued and the unsuccessful result goes back. Success
            // also implies that the row exists, which makes reading it on the next line valid.
            if (result.success) {
                const Json payload = withShiftIds(_mapRowToShiftSummary(*row), queued.payload);
                OutboxRows::enqueue(database, {queued.actionType, queued.clientUuid, payload}, nowText);
            }
            return result;
        });
    };
    co_return co_await _database.run(*this, std::move(close));
}

QCoro::Task<CashDropResult> LocalShiftRepository::recordCashDropQueued(QString type, double amount, OutboxEntry action)
{
    const QDateTime now = _clock.now();
    const QString nowText = localTimeText(now);
    // Taken from the same clock reading as the outbox timestamp, so the id and the time of the
    // drop agree.
    const qint64 cashDropId = now.toMSecsSinceEpoch();
    auto record = [=, queued = _sealed(std::move(action))](Db& database) {
        return database.transaction([&] {
            const auto row = database.queryFirst(activeShiftSql);
            const CashDropResult result = _recordCashDrop(database, row, type, amount, cashDropId);
            // Only a drop that was recorded is queued. The payload needs just the shift's keys
            // from the row, so it does not matter that its cash is from before the drop.
            if (result.success) {
                const Json payload = withShiftIds(_mapRowToShiftSummary(*row), queued.payload);
                OutboxRows::enqueue(database, {queued.actionType, queued.clientUuid, payload}, nowText);
            }
            return result;
        });
    };
    co_return co_await _database.run(*this, std::move(record));
}

OutboxEntry LocalShiftRepository::_sealed(OutboxEntry action) const
{
    // Only the payload changes; the action type and client key pass through as given.
    action.payload = _pinSealer.sealPins(std::move(action.payload));
    return action;
}

Json LocalShiftRepository::_sealedPin(const QString& pin) const
{
    // sealPins works on a payload map, so a lone PIN is wrapped in one and its sealed value taken
    // out again.
    return _pinSealer.sealPins(Json{{"pin", pin}}).at("pin");
}
