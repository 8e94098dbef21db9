#pragma once

#include "core/constants/outbox_actions.h"
#include "core/models/order_item_detail.h"
#include "core/models/order_summary.h"
#include "core/utils/json.h"
#include "pos/repositories/local_order_model.h"
#include "pos/repositories/saved_order.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class Clock;
class LocalDatabaseService;
class PinSealer;

// Owner of `local_orders` and of the offline order numbering (`daily_sequences`).
// An order and its outbox row are written in one transaction, so the queue
// never holds work for an order the terminal does not have, nor the reverse.
// Database failures reach the caller; a failed write leaves nothing applied.
class LocalOrderRepository {
public:
    // The sealer keeps PINs of outbox payloads out of the file in the clear;
    // the clock gives "now" (local time) and the day of the numbering.
    LocalOrderRepository(LocalDatabaseService& database, const PinSealer& sealer, const Clock& clock);

    // Writes the row; with a payload also the outbox row of `actionType` under
    // `outboxClientUuid` (else the order's key), which replaces any row of that
    // key by a fresh "pending" one at the end of the queue. Kept keys (customer,
    // coupon, discounts, shift, staff, table, tender details) that the new
    // payload lacks are carried over from a queued row of the same type.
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
    // server order (the terminal's own row over a "srv_" one). With a shift:
    // rows whose `shift_id` is the shift's row key or its server id and, given
    // the shift's start, rows stored without a shift since then.
    QCoro::Task<QList<LocalOrderModel>> getOrders(std::optional<QString> shiftStart = std::nullopt,
                                                  std::optional<qint64> shiftId = std::nullopt,
                                                  std::optional<qint64> serverShiftId = std::nullopt);

    // The next offline order number of today: 101 at the start of a day, or
    // after the highest number stored that day; never handed out twice.
    QCoro::Task<qint64> getNextDailySeq();

    // Merges the back end's order lists (in the order received) in one
    // transaction; an empty list does not touch the database.
    QCoro::Task<> upsertRemoteOrders(QList<OrderSummary> orders);

private:
    QCoro::Task<std::optional<LocalOrderModel>> _findOne(QString sql, QVariant value);
    QString _now() const;

    LocalDatabaseService& _database;
    const PinSealer& _sealer;
    const Clock& _clock;
};
