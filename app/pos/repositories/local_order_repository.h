#pragma once

#include "core/constants/outbox_actions.h"
#include "core/models/order_item_detail.h"
#include "core/models/order_keys.h"
#include "core/models/order_summary.h"
#include "core/storage/db.h"
#include "core/utils/json.h"
#include "pos/repositories/local_order_model.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/repositories/saved_order.h"
#include "pos/repositories/shift_keys.h"
#include "pos/repositories/shift_report_figures.h"
#include "pos/repositories/stored_lines_read.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class Clock;
class LocalDatabaseService;
class PinSealer;
class TerminalConfigService;

// What the back end's answer to an order batch means for one queued row.
struct OrderBatchOutcome {
    QString clientUuid;
    QString status;
    std::optional<QString> errorMessage;
    qint64 serverOrderId = 0; // above 0: the local order takes it
    Json lineItems = Json::array();
};

// The statements on `local_orders` and `daily_sequences` that other
// repositories' jobs run inside their own transaction, so that everything one
// user action writes commits together. They run on the database worker, open
// no transaction of their own and fail with the database's error.
class OrderRows {
public:
    struct Unsettled {
        qint64 count = 0;
        double total = 0;
    };

    // As LocalOrderRepository::saveOrder; `now` stamps a queued row.
    static SavedOrder save(Db& database, const LocalOrderModel& order, std::optional<OutboxEntry> outbox,
                           const PinSealer& sealer, const QString& now);
    // As save, for a caller that has read, in the same transaction, the row
    // stored under the order's key (`stored`, none when there is none), so it
    // is not read again.
    static SavedOrder saveOver(Db& database, std::optional<SqlRow> stored, const LocalOrderModel& order,
                               std::optional<OutboxEntry> outbox, const PinSealer& sealer, const QString& now);
    // As LocalOrderRepository::getOrderByKey, getOrderByClientUuid and getOrderByServerId.
    static std::optional<LocalOrderModel> byKey(Db& database, const QString& key);
    static std::optional<LocalOrderModel> byClientUuid(Db& database, const QString& clientUuid);
    static std::optional<LocalOrderModel> byServerId(Db& database, qint64 serverOrderId);
    // The same lookups yielding the rows as stored, to be kept for saveOver.
    static std::optional<SqlRow> rowByKey(Db& database, const QString& key);
    static std::optional<SqlRow> rowByClientUuid(Db& database, const QString& clientUuid);
    static std::optional<SqlRow> rowByServerId(Db& database, qint64 serverOrderId);
    // As LocalOrderRepository::undoSaveOrder.
    static void undoSave(Db& database, const SavedOrder& saved);
    // As LocalOrderRepository::getNextDailySeq, for the day "YYYY-MM-DD".
    static qint64 nextDailySeq(Db& database, const QString& day);
    // As LocalOrderRepository::updateOrderStatus.
    static void updateStatus(Db& database, const QString& clientUuid, const QString& paymentStatus,
                             const std::optional<QString>& orderStatus, const std::optional<QString>& itemsJson,
                             const QString& now);
    // As LocalOrderRepository::markOrderSynced. Lines read before that have
    // taken the server ids are written as they are, if still the stored ones.
    static void markSynced(Db& database, const QString& clientUuid, qint64 serverOrderId, const Json& lineItems,
                           const QString& now, const StoredLinesRead* readBefore = nullptr);

    // The open orders of the terminal's shifts, whichever: unpaid, or not yet
    // completed, canceled or voided; money already voided or refunded is
    // settled and stays where it is. Another terminal's orders stay in their
    // shift. Moves them to the shift `to`.
    static void moveOpenOrders(Db& database, const ShiftKeys& to);
    // The orders this terminal's shift `shiftRowKey` took that name no
    // back-end shift yet take its id, once the back end numbered it.
    static void setShiftServerId(Db& database, qint64 shiftRowKey, qint64 serverShiftId);
    // Cancels and voids those open orders as waste, `wasteMark` added to their
    // notes; yields them.
    static QList<OrderKeys> writeOffOpenOrders(Db& database, const QString& wasteMark, const QString& now);
    // Unpaid orders of the terminal's shifts, whichever, not voided or canceled.
    static Unsettled unsettled(Db& database);
    // A shift's orders: those this terminal's shift took (its row key), else
    // those of the back-end shift they name (its back-end id); a row stored
    // before the two were kept apart by its `shift_id`, either key, or
    // untagged and stored since the shift opened. Optionally without the
    // voided and canceled ones.
    static QList<shift_report_figures::ReportOrder> shiftOrders(Db& database, const ShiftKeys& shift,
                                                                const QString& openedAt, bool leavesOutVoided);
    // Whether the order under `clientUuid` is one of that shift's, as shiftOrders selects them.
    static bool isShiftOrder(Db& database, const QString& clientUuid, const ShiftKeys& shift, const QString& openedAt);

    // Orders that name a customer made offline take its server id.
    static void setCustomerId(Db& database, const QString& customerClientUuid, qint64 customerId);
    // A customer's credit sales, newest first, by an id other than 0 or else
    // its client key.
    static QList<SqlRow> creditSales(Db& database, qint64 customerId, const QString& customerClientUuid);
};

// Owner of `local_orders` and of the offline order numbering (`daily_sequences`).
// An order and its outbox row are written in one transaction, so the queue
// never holds work for an order the terminal does not have, nor the reverse.
// Database failures reach the caller; a failed write leaves nothing applied.
class LocalOrderRepository : public QObject {
public:
    // The sealer keeps PINs of outbox payloads out of the file in the clear;
    // the clock gives "now" (local time) and the day of the numbering; the
    // configuration tells which terminal this is.
    LocalOrderRepository(LocalDatabaseService& database, const PinSealer& sealer, const Clock& clock,
                         const TerminalConfigService& config);

    // Writes the row; with a payload also the outbox row of `actionType` under
    // `outboxClientUuid` (else the order's key), which replaces any row of that
    // key by a fresh "pending" one at the end of the queue. Kept keys (customer,
    // coupon, discounts, shift, staff, table, tender details, creation time)
    // that the new payload lacks are carried over from a queued row of the
    // same type (QueuedOrderWork::withKeptKeys).
    // Throws on an empty client key or a payload that is not a JSON object.
    QCoro::Task<SavedOrder> saveOrder(LocalOrderModel order, std::optional<Json> outboxPayload = std::nullopt,
                                      QString actionType = OutboxActions::orderCreate,
                                      std::optional<QString> outboxClientUuid = std::nullopt);
    // Takes one save back in one transaction: the replaced row returns (or the
    // created one goes), and the outbox row it wrote is restored to the row it
    // replaced or else "canceled". An outbox row rewritten since is left alone.
    QCoro::Task<> undoSaveOrder(SavedOrder saved);

    // Confirms the order under its server id; `lineItems` (the batch answer's
    // `line_index`, `menu_id`, `order_menu_id` maps) give the lines their
    // server line ids. The order's "srv_<id>" twin from an earlier merge goes.
    QCoro::Task<> markOrderSynced(QString clientUuid, qint64 serverOrderId, Json lineItems = Json::array());
    // A batch answer in one transaction: the queued refunds of the accepted
    // orders given their server ids (OutboxRepository::updatePendingRefundServerOrderId),
    // every row's outbox status set where the pass still holds the row
    // (OutboxRepository::markTaken), and the accepted orders confirmed as
    // markOrderSynced does. Lines in `readBefore` (readStoredLines) that are
    // still the stored ones are not read again.
    QCoro::Task<> applyBatchOutcomes(QList<OrderBatchOutcome> outcomes, StoredLinesByKey readBefore = {});
    // The lines of those of the orders that have any, read and decoded ahead
    // of applyBatchOutcomes: while the batch is on its way, the database
    // worker is otherwise idle. Unreadable lines are left out.
    QCoro::Task<StoredLinesByKey> readStoredLines(QStringList clientUuids);
    // Stores lines fetched from the back end on the order's row and on a row
    // carrying its server id.
    QCoro::Task<> updateOrderItems(QList<OrderItemDetail> lines, QString clientUuid, qint64 serverOrderId);
    QCoro::Task<> updateOrderStatus(QString clientUuid, QString paymentStatus,
                                    std::optional<QString> orderStatus = std::nullopt,
                                    std::optional<QString> itemsJson = std::nullopt);

    // A client key, else (when it is made of digits) a server order id.
    QCoro::Task<std::optional<LocalOrderModel>> getOrderByKey(QString key);
    QCoro::Task<std::optional<LocalOrderModel>> getOrderByClientUuid(QString clientUuid);
    QCoro::Task<std::optional<LocalOrderModel>> getOrderByServerId(qint64 serverOrderId);

    // The orders hub's local list: newest first, at most 100, one row per
    // server order (the terminal's own row over a "srv_" one). With a shift
    // (either key): its orders as the reports read them, those stored without
    // a shift since its start only when the start is given and not empty.
    QCoro::Task<QList<LocalOrderModel>> getOrders(std::optional<QString> shiftStart = std::nullopt,
                                                  ShiftKeys shift = {});

    // A step of every open of the database (see LocalDatabaseService): a
    // server copy ("srv_<id>") of an order this terminal made itself goes.
    static void deleteServerTwins(Db& database);

    // The next offline order number of today: 101 at the start of a day, or
    // after the highest number stored that day; never handed out twice.
    QCoro::Task<qint64> getNextDailySeq();

    // Merges the back end's order lists (in the order received) in one
    // transaction; an empty list does not touch the database. An order the
    // back end names another terminal for is in none of this terminal's
    // shifts, unless one of them took it here.
    QCoro::Task<> upsertRemoteOrders(QList<OrderSummary> orders);

private:
    QString _now() const;

    LocalDatabaseService& _database;
    const PinSealer& _sealer;
    const Clock& _clock;
    const TerminalConfigService& _config;
};
