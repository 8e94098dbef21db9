#pragma once

#include "core/api/api_headers.h"
#include "core/models/cart_item.h"
#include "core/models/checkout_result.h"
#include "core/models/create_order_payload.h"
#include "core/models/fire_batch_result.h"
#include "core/models/order_detail.h"
#include "core/models/order_refund_payload.h"
#include "core/models/order_void_payload.h"
#include "core/models/shift_summary.h"
#include "core/utils/json.h"
#include "pos/repositories/local_order_model.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/order_lists.h"
#include "pos/repositories/shift_keys.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ApiClient;
class Clock;
class LocalDatabaseService;
class LocalOrderRepository;
class LocalSettingsRepository;
class LocalShiftRepository;
class PinSealer;
class TerminalConfigService;
struct CheckoutBasis;
struct CheckoutDraft;
struct CheckoutMoment;
struct OrderShift;
struct OutboxEntry;
struct RefundOutcome;
struct SavedOrder;
struct StoredCheckout;
struct TillEffects;

// The register's one gateway for orders. Every change is written to the local
// store first, with its effect on the drawer and on house credit, and queued
// in the outbox where the back end has to learn of it, all in one transaction;
// only then is the back end called, under an idempotency key that the outbox
// row shares. With no answer, a 5xx, 408 or 429, a reply that cannot be used,
// or a 409 (the back end already did the work of that key) the caller still
// gets a usable result and the outbox keeps the work, so a retry is never
// applied twice. A refusal (any other 4xx) takes back exactly what the
// operation wrote and reaches the caller. An order voided or canceled here is
// never paid, created again or sent to the kitchen: such a checkout or round
// fails with OrderRefused before anything is written or sent.
class OrderRepository : public QObject {
public:
    // Every collaborator must outlive the repository. The sealer keeps PINs of
    // queued payloads out of the database in the clear.
    OrderRepository(ApiClient& api, const TerminalConfigService& config, LocalDatabaseService& database,
                    LocalOrderRepository& localOrders, LocalShiftRepository& localShifts,
                    LocalSettingsRepository& localSettings, const PinSealer& pinSealer, const Clock& clock);

    // Creates an order: a sale paid at once, the first kitchen round of a table
    // (an unpaid tender), or a recalled order the back end has not numbered.
    QCoro::Task<CheckoutResult> submitOrder(CreateOrderPayload payload);
    // Pays an order the back end knows by `orderId` (above 0).
    QCoro::Task<CheckoutResult> settleOrder(qint64 orderId, CreateOrderPayload payload);

    // Sends the unsent lines of `items` (all of the ticket's lines) as the
    // order's next kitchen round. `orderId` is the back end's id, 0 when none.
    QCoro::Task<FireBatchResult> fireOrderBatch(qint64 orderId, QList<CartItem> items,
                                                std::optional<QString> clientUuid = std::nullopt);
    QCoro::Task<> voidOrder(OrderVoidPayload payload, std::optional<QString> clientUuid = std::nullopt);
    // Yields the back end's reply data, or {"status": "queued_offline",
    // "refund_amount": ...} when the refund waits in the outbox.
    QCoro::Task<Json> refundOrder(OrderRefundPayload payload, std::optional<QString> clientUuid = std::nullopt);

    // Merges the back end's orders into the local store, then answers from
    // the local store; the back end failing only skips the merge. `shiftId`
    // names the open shift by either of its ids (the back end hears the one
    // the local store holds now), or another shift by the back end's id.
    QCoro::Task<OrderLists> getOrders(std::optional<QString> shiftOpenedAt = std::nullopt,
                                      std::optional<qint64> shiftId = std::nullopt);
    // The local row when it has lines, else the back end's (whose lines are
    // then stored), else the local row without lines.
    QCoro::Task<OrderDetail> getOrderDetails(qint64 orderId, std::optional<QString> clientUuid = std::nullopt);
    // The back end's guest check of an open order ({} when it sends none).
    QCoro::Task<Json> provisionalBill(qint64 orderId);
    // The back end's verdict on a coupon code (a map).
    QCoro::Task<Json> validateCoupon(QString code, std::optional<qint64> customerId, QString orderType,
                                     double subtotal);

private:
    // Checkout (order creation and settlement).
    QCoro::Task<CheckoutResult> _checkout(CreateOrderPayload request, std::optional<qint64> settledOrderId);
    QCoro::Task<StoredCheckout> _storeCheckout(CreateOrderPayload request, std::optional<qint64> settledOrderId);
    // Worker side: what the checkout writes and sends, from what it read.
    static CheckoutDraft _draft(CreateOrderPayload request, std::optional<qint64> settledOrderId,
                                const CheckoutBasis& basis, const CheckoutMoment& moment);
    static void _setOutboxWork(CheckoutDraft& draft, const OrderShift& shift, std::optional<qint64> settledOrderId,
                               bool isCreationHeld, const CheckoutMoment& moment);
    static LocalOrderModel _checkoutRow(const CheckoutDraft& draft, const std::optional<LocalOrderModel>& stored,
                                        std::optional<qint64> settledOrderId, const OrderShift& shift,
                                        const CheckoutMoment& moment);
    static OrderShift _orderShift(std::optional<qint64> requestShiftId,
                                  const std::optional<LocalOrderModel>& settledOrder,
                                  const std::optional<ShiftRows::ActiveKeys>& openShift);
    QCoro::Task<CheckoutResult> _sendCheckout(const CheckoutDraft& draft);
    QCoro::Task<> _undoCheckout(SavedOrder saved, TillEffects till);
    CheckoutResult _offlineResult(const CheckoutDraft& draft) const;

    // Kitchen rounds, voids and refunds.
    QCoro::Task<FireBatchResult> _fireStoredOrder(LocalOrderModel order, QList<CartItem> items);
    QCoro::Task<> _saveLocalRound(LocalOrderModel order, qint64 round, Json cart);
    QCoro::Task<FireBatchResult> _sendRound(LocalOrderModel order, SavedOrder saved, qint64 round,
                                            QList<CartItem> marked);
    // The void's row, money and (for an order the back end has not seen) its
    // queued form, in one transaction. Yields the money as moved, which a
    // refusal moves back.
    QCoro::Task<TillEffects> _writeVoid(LocalOrderModel order, TillEffects effects,
                                        std::optional<OrderVoidPayload> queued);
    QCoro::Task<> _sendVoid(LocalOrderModel order, OrderVoidPayload payload, TillEffects effects);
    // The refund's row, money and queued form when given, in one transaction.
    // Yields the money as moved, which a refusal moves back.
    QCoro::Task<TillEffects> _writeRefund(LocalOrderModel order, RefundOutcome refund, TillEffects effects,
                                          std::optional<OutboxEntry> queued);
    QCoro::Task<Json> _sendRefund(LocalOrderModel order, OrderRefundPayload payload, RefundOutcome refund,
                                  TillEffects effects);
    QCoro::Task<Json> _postRefund(qint64 serverOrderId, QString clientUuid, QString key, Json body, QString lines,
                                  QString localStatus);
    QString _refundKey(const QString& orderClientUuid) const;
    // Puts the order's row back as it was read and moves the money back.
    QCoro::Task<> _restoreOrder(LocalOrderModel order, TillEffects effects);

    // Lists and details.
    QCoro::Task<QList<OrderSummary>> _mergeServerOrders(std::optional<QString> shiftOpenedAt, ShiftKeys shift);
    // `order` must outlive the call.
    QCoro::Task<OrderDetail> _localDetail(const LocalOrderModel& order);

    QCoro::Task<> _takeBack(QCoro::Task<> undo);
    // Queues work the back end did not take, its PINs sealed.
    QCoro::Task<> _queue(OutboxEntry entry);
    ApiHeaders _headers(const std::optional<QString>& idempotencyKey = std::nullopt) const;
    qint64 _terminalNumber() const;
    QString _now() const;

    // The client key when given and not empty, else the order id as text.
    static QString _lookupKey(qint64 orderId, const std::optional<QString>& clientUuid);
    // The back end's id of a stored order's shift as the local store holds it
    // now; none while this terminal's shift that took it has none. A row
    // stored before the two keys were kept apart names it in `shift_id`,
    // which stands for the open shift when it names it by either of its ids.
    static std::optional<qint64> _sentShiftOf(const LocalOrderModel& order,
                                              const std::optional<ShiftRows::ActiveKeys>& openShift);

    ApiClient& _api;
    const TerminalConfigService& _config;
    LocalDatabaseService& _database;
    LocalOrderRepository& _localOrders;
    LocalShiftRepository& _localShifts;
    LocalSettingsRepository& _localSettings;
    const PinSealer& _pinSealer;
    const Clock& _clock;
};
