#include "pos/repositories/order_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_endpoints.h"
#include "core/api/reply_id.h"
#include "core/config/terminal_config_service.h"
#include "core/constants/order_statuses.h"
#include "core/constants/outbox_actions.h"
#include "core/constants/outbox_statuses.h"
#include "core/constants/tenders.h"
#include "core/models/order_status.h"
#include "core/models/payment_method.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/utils/clock.h"
#include "core/utils/json_read.h"
#include "core/utils/money.h"
#include "engine/while_alive.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/order_call.h"
#include "pos/repositories/order_checkout_draft.h"
#include "pos/repositories/order_refused.h"
#include "pos/repositories/outbox_repository.h"

#include <QDebug>

#include <memory>

using namespace JsonRead;

namespace {

constexpr qsizetype dayLength = 10; // YYYY-MM-DD

struct CustomerIdentity {
    std::optional<qint64> id;
    std::optional<QString> clientUuid;
    std::optional<QString> name; // none: a walk-in
    std::optional<QString> phone;
};

// A sale continues the order stored under its key; a settlement the order
// with the back end's id, else the one under its key.
CheckoutBasis readCheckoutBasis(Db& database, const QString& paymentMethod, const QString& clientUuid,
                                std::optional<qint64> settledOrderId)
{
    CheckoutBasis basis;
    basis.taxRate = SettingsRows::taxRate(database, paymentMethod);
    if (!settledOrderId) {
        basis.storedRow = OrderRows::rowByKey(database, clientUuid);
    } else {
        basis.storedRow = OrderRows::rowByServerId(database, *settledOrderId);
        if (!basis.storedRow) {
            basis.storedRow = OrderRows::rowByClientUuid(database, clientUuid);
        }
    }
    if (basis.storedRow) {
        basis.stored = LocalOrderModel::fromMap(*basis.storedRow);
        basis.isCreationHeld = !settledOrderId && !basis.stored->hasServerId()
            && OutboxRows::isCreationHeld(database, basis.stored->clientUuid);
    }
    basis.openShift = ShiftRows::activeKeys(database);
    return basis;
}

// A ticket recalled before its order was voided or written off may still
// hold it: such an order is neither paid nor sent to the kitchen again, and
// nothing of the checkout is written.
void refuseVoidedOrder(const CheckoutBasis& basis, const CreateOrderPayload& request,
                       std::optional<qint64> settledOrderId)
{
    if (!basis.stored || !basis.stored->isVoidedOrCanceled()) {
        return;
    }
    const bool isKitchenRound = !settledOrderId && isUnpaidPaymentMethod(request.paymentMethod);
    throw OrderRefused(isKitchenRound ? OrderRefused::voidedRound : OrderRefused::voidedSettlement);
}

CustomerIdentity customerOf(const std::optional<Json>& customer)
{
    CustomerIdentity identity;
    if (!customer || customer->is_null()) {
        return identity;
    }
    identity.id = readOptionalInt(*customer, {"id", "customer_id"});
    identity.clientUuid = readOptionalString(*customer, "client_uuid");
    if (const auto firstName = readOptionalString(*customer, "first_name")) {
        identity.name = (*firstName + u' ' + readString(*customer, "last_name")).trimmed();
    } else {
        identity.name = readOptionalString(*customer, "name");
    }
    identity.phone = readOptionalString(*customer, "telephone");
    return identity;
}

// A settlement keeps what the stored row knows of the customer where the
// request says nothing.
CustomerIdentity withStoredCustomer(CustomerIdentity identity, const LocalOrderModel& stored)
{
    identity.id = identity.id ? identity.id : stored.customerId;
    identity.clientUuid = identity.clientUuid ? identity.clientUuid : stored.customerClientUuid;
    identity.name = identity.name ? identity.name : stored.customerName;
    identity.phone = identity.phone ? identity.phone : stored.customerPhone;
    return identity;
}

QString compact(const Json& json)
{
    return QString::fromStdString(json.dump());
}

void setStatuses(LocalOrderModel& row, const CreateOrderPayload& request, const std::optional<LocalOrderModel>& stored,
                 bool isSettlement)
{
    const bool isUnpaid = !isSettlement && isUnpaidPaymentMethod(request.paymentMethod);
    row.orderStatus = isUnpaid ? OrderStatuses::inKitchen : OrderStatuses::completed;
    row.paymentStatus = isUnpaid ? PaymentStatuses::unpaid : PaymentStatuses::paid;
    if (isSettlement) {
        row.kitchenStatus = stored && !stored->kitchenStatus.isEmpty() ? stored->kitchenStatus : KitchenStatuses::sent;
    } else {
        row.kitchenStatus = isUnpaid ? KitchenStatuses::sent : KitchenStatuses::notSent;
    }
    const bool tendersNothing = isUnpaid && request.amountTendered <= 0;
    const double tendered = request.amountTendered > 0 ? request.amountTendered : row.totalAmount;
    row.amountTendered = money::round2(tendersNothing ? 0 : tendered);
    row.changeDue = money::round2(request.changeDue);
}

void setCustomer(LocalOrderModel& row, const CustomerIdentity& customer)
{
    row.customerId = customer.id;
    row.customerClientUuid = customer.clientUuid;
    row.customerName = customer.name.value_or(QStringLiteral("Walk-In"));
    row.customerPhone = customer.phone.value_or(QString());
}

// The fields of an order's creation time that the back end files it under.
// An order made now already has its time as ISO text ("yyyy-MM-ddTHH:mm:ss.zzz"),
// whose date and minute are read off as they stand; a stored one is read again.
void addCreationTime(Json& payload, const QString& createdAt, const CheckoutMoment& moment)
{
    QString created = createdAt;
    if (createdAt != moment.nowText) {
        const QDateTime stored = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
        created = (stored.isValid() ? stored : moment.now).toString(Qt::ISODateWithMs);
    }
    constexpr qsizetype timeStart = 11;   // after "yyyy-MM-ddT"
    constexpr qsizetype minuteLength = 5; // "HH:mm"
    payload["created_at"] = created;
    payload["order_date"] = created.left(dayLength);
    payload["order_time"] = created.mid(timeStart, minuteLength);
}

void addOpenShift(Json& payload, const OrderShift& shift)
{
    if (shift.openShiftId) {
        payload["local_shift_id"] = *shift.openShiftId;
    }
    if (shift.openShiftUuid) {
        payload["shift_uuid"] = *shift.openShiftUuid;
    }
}

// Starts from the request's JSON form, already built as the call's body.
Json creationPayload(const CheckoutDraft& draft, const OrderShift& shift, const CheckoutMoment& moment)
{
    Json payload = draft.body;
    payload["total_amount"] = draft.price.total;
    payload["order_total"] = draft.price.total;
    addCreationTime(payload, draft.row.createdAt, moment);
    const auto shiftId = payload.find("shift_id");
    if ((shiftId == payload.end() || shiftId->is_null()) && shift.sentShiftId) {
        payload["shift_id"] = *shift.sentShiftId;
    }
    addOpenShift(payload, shift);
    return payload;
}

Json checkoutPayload(const CheckoutDraft& draft, qint64 orderId, const OrderShift& shift)
{
    CreateOrderPayload request = draft.request;
    request.orderId = orderId;
    Json payload = request.toJson();
    payload["order_client_uuid"] = draft.row.clientUuid;
    payload["total_amount"] = draft.price.total;
    payload["order_total"] = draft.price.total;
    if (shift.sentShiftId) {
        payload["shift_id"] = *shift.sentShiftId;
    }
    addOpenShift(payload, shift);
    return payload;
}

// The reply as the cashier is shown it: under the order's number, and with the
// figures priced here when the back end sent none, never a total of 0.
Json withOrderFigures(Json body, qint64 orderId, const OrderPrice& price)
{
    body["order_id"] = orderId;
    if (!body.contains("total") || body.at("total").is_null()) {
        body["subtotal"] = price.subtotal;
        body["discount_amount"] = price.discount;
        body["tax_amount"] = price.tax;
        body["total"] = price.total;
    }
    return body;
}

// The result carries what the ticket was: its kitchen docket prints it.
CheckoutResult ofTicket(CheckoutResult result, const CreateOrderPayload& request)
{
    result.orderType = request.orderType;
    result.tableNumber = request.tableNumber;
    return result;
}

// A sale's money: cash into the drawer, a credit sale onto the customer's
// balance. A settlement charges credit by customer id alone.
TillEffects checkoutTill(const CheckoutDraft& draft, const CustomerIdentity& customer, bool isSettlement,
                         const std::optional<ShiftRows::ActiveKeys>& openShift)
{
    TillEffects till;
    const QString& tender = draft.request.paymentMethod;
    const double total = draft.price.total;
    const bool paysNow = isSettlement || !isUnpaidPaymentMethod(tender);
    if (tender == Tenders::cash && paysNow && total > 0) {
        till.drawer = total;
        // The shift was read with the sale: its row is not looked up again.
        till.shiftRowKey = openShift ? std::optional<qint64>(openShift->rowKey) : std::nullopt;
    }
    const bool namesCustomer = customer.id.has_value() || (!isSettlement && customer.clientUuid.has_value());
    if (tender == Tenders::khata && namesCustomer) {
        till.credit = total;
        till.customerId = customer.id;
        till.customerClientUuid = isSettlement ? std::nullopt : customer.clientUuid;
    }
    return till;
}

} // namespace

TillEffects TillEffects::reversed() const
{
    TillEffects back = *this;
    back.drawer = -drawer;
    back.cashForOtherShifts = -cashForOtherShifts;
    back.credit = -credit;
    return back;
}

void TillEffects::apply(Db& database, const QString& now) const
{
    if (drawer != 0) {
        ShiftRows::addToDrawer(database, drawer, shiftRowKey);
    }
    if (cashForOtherShifts != 0 && shiftRowKey) {
        ShiftRows::addCashRefundedForOtherShifts(database, cashForOtherShifts, *shiftRowKey);
    }
    if (credit != 0) {
        CustomerRows::charge(database, customerId, credit, customerClientUuid, now);
    }
}

OrderRepository::OrderRepository(ApiClient& api, const TerminalConfigService& config, LocalDatabaseService& database,
                                 LocalOrderRepository& localOrders, LocalShiftRepository& localShifts,
                                 LocalSettingsRepository& localSettings, const PinSealer& pinSealer, const Clock& clock)
    : _api(api)
    , _config(config)
    , _database(database)
    , _localOrders(localOrders)
    , _localShifts(localShifts)
    , _localSettings(localSettings)
    , _pinSealer(pinSealer)
    , _clock(clock)
{
}

QCoro::Task<CheckoutResult> OrderRepository::submitOrder(CreateOrderPayload payload)
{
    co_return co_await _checkout(std::move(payload), std::nullopt);
}

QCoro::Task<CheckoutResult> OrderRepository::settleOrder(qint64 orderId, CreateOrderPayload payload)
{
    co_return co_await _checkout(std::move(payload), orderId);
}

// Prices the request against the order it continues and builds what is
// written and sent, in that order; nothing is written here.
CheckoutDraft OrderRepository::_draft(CreateOrderPayload request, std::optional<qint64> settledOrderId,
                                      const CheckoutBasis& basis, const CheckoutMoment& moment)
{
    CheckoutDraft draft;
    draft.price = OrderPricing::priceRequest(request.cart, request.coupon, request.manualDiscount, basis.taxRate);
    const std::optional<LocalOrderModel>& stored = basis.stored;
    const OrderShift shift = _orderShift(request.shiftId, settledOrderId ? stored : std::nullopt, basis.openShift);
    if (request.shiftId) {
        // Whichever id the caller holds, the back end hears the one the local
        // store holds now, and no id before the shift has one.
        request.shiftId = shift.sentShiftId;
    }
    const bool isSettlement = settledOrderId.has_value();
    CustomerIdentity customer = customerOf(request.customer);
    if (isSettlement && stored) {
        customer = withStoredCustomer(std::move(customer), *stored);
    }
    draft.request = std::move(request);
    draft.row = _checkoutRow(draft, stored, settledOrderId, shift, moment);
    draft.drawsDailySeq = !stored;
    setCustomer(draft.row, customer);
    draft.till = checkoutTill(draft, customer, isSettlement, basis.openShift);
    draft.isQueuedOnly = shift.isLocalOnly || basis.isCreationHeld;
    _setOutboxWork(draft, shift, settledOrderId, basis.isCreationHeld, moment);
    return draft;
}

// The outbox row and the call: a creation under the order's own key, a
// settlement under a key of its own, each press of "Settle" a new one. An
// order whose queued creation a pass has in hand is paid on a row of its own,
// named by the order's client key until the creation brings its id: written
// into the creation the pass already read, the payment would never go out.
void OrderRepository::_setOutboxWork(CheckoutDraft& draft, const OrderShift& shift,
                                     std::optional<qint64> settledOrderId, bool isCreationHeld,
                                     const CheckoutMoment& moment)
{
    if (!settledOrderId && !isCreationHeld) {
        draft.actionType = OutboxActions::orderCreate;
        draft.outboxClientUuid = draft.row.clientUuid;
        draft.path = QStringLiteral("/orders");
        draft.body = draft.request.toJson();
        draft.outboxPayload = creationPayload(draft, shift, moment);
        return;
    }
    const QString orderReference = settledOrderId ? QString::number(*settledOrderId) : draft.row.clientUuid;
    draft.actionType = OutboxActions::orderCheckout;
    draft.outboxClientUuid = QStringLiteral("settle_%1_%2").arg(orderReference).arg(moment.now.toMSecsSinceEpoch());
    draft.outboxPayload = checkoutPayload(draft, settledOrderId.value_or(0), shift);
    if (!settledOrderId) {
        return;
    }
    draft.path = ApiEndpoints::orderSettle(*settledOrderId);
    draft.body = draft.outboxPayload;
    draft.knownOrderId = *settledOrderId;
}

// Without a stored row the row takes the day's next number, and with it its
// offline display number, when it is written.
LocalOrderModel OrderRepository::_checkoutRow(const CheckoutDraft& draft, const std::optional<LocalOrderModel>& stored,
                                              std::optional<qint64> settledOrderId, const OrderShift& shift,
                                              const CheckoutMoment& moment)
{
    const CreateOrderPayload& request = draft.request;
    const QString& now = moment.nowText;
    LocalOrderModel row;
    row.clientUuid = stored ? stored->clientUuid : request.clientUuid;
    if (settledOrderId) {
        row.serverOrderId = settledOrderId;
    } else {
        row.serverOrderId = request.orderId ? request.orderId : (stored ? stored->serverOrderId : std::nullopt);
    }
    row.dailySeq = stored ? stored->dailySeq : 0;
    if (stored && !stored->displayOrderId.isEmpty()) {
        row.displayOrderId = stored->displayOrderId;
    } else if (settledOrderId) {
        row.displayOrderId = QStringLiteral("#%1").arg(*settledOrderId);
    } else if (stored) {
        row.displayOrderId = OrderStatus::displayOrderNumber(0, moment.terminalNumber, stored->dailySeq);
    } else {
        row.displayOrderId.clear();
    }
    row.orderType = request.orderType;
    row.paymentMethod = request.paymentMethod;
    row.subtotal = draft.price.subtotal;
    row.discountAmount = draft.price.discount;
    row.taxAmount = draft.price.tax;
    row.totalAmount = draft.price.total;
    setStatuses(row, request, stored, settledOrderId.has_value());
    row.itemsJson = compact(request.cart);
    row.paymentsJson = QStringLiteral("[]");
    const bool keepsStoredNotes = settledOrderId && !request.tableNumber && stored;
    row.notes = keepsStoredNotes ? stored->notes : request.tableNumber;
    row.createdAt = stored && !stored->createdAt.isEmpty() ? stored->createdAt : now;
    row.updatedAt = now;
    row.syncStatus = OrderSyncStatuses::pending;
    row.shiftId = shift.namedShiftId;
    row.localShiftId = shift.keys.rowKey;
    row.serverShiftId = shift.keys.serverId;
    return row;
}

// The order's shift: the open shift, when the request names it by either of
// its ids or names none; another shift the request names, by the back end's
// id it is named by; else, for a settlement, the stored row's.
OrderShift OrderRepository::_orderShift(std::optional<qint64> requestShiftId,
                                        const std::optional<LocalOrderModel>& settledOrder,
                                        const std::optional<ShiftRows::ActiveKeys>& openShift)
{
    OrderShift shift;
    if (openShift) {
        shift.openShiftId = openShift->id;
        shift.openShiftUuid = openShift->shiftUuid;
    }
    if (openShift && (!requestShiftId || openShift->isNamedBy(*requestShiftId))) {
        shift.keys = openShift->keys();
        shift.isLocalOnly = !shift.keys.serverId;
    } else if (requestShiftId) {
        shift.keys.serverId = requestShiftId;
    } else if (settledOrder) {
        shift.keys = {settledOrder->localShiftId, settledOrder->serverShiftId};
        shift.namedShiftId = settledOrder->shiftId;
        shift.sentShiftId = _sentShiftOf(*settledOrder, openShift);
        return shift;
    }
    // As builds before the two keys read `shift_id`.
    shift.namedShiftId = shift.keys.serverId ? shift.keys.serverId : shift.keys.rowKey;
    shift.sentShiftId = shift.keys.serverId;
    return shift;
}

// Writes first, then asks the back end.
QCoro::Task<CheckoutResult> OrderRepository::_checkout(CreateOrderPayload request, std::optional<qint64> settledOrderId)
{
    StoredCheckout stored = co_await _storeCheckout(std::move(request), settledOrderId);
    const CheckoutDraft& draft = stored.draft;
    const SavedOrder& saved = stored.saved;
    if (draft.isQueuedOnly) {
        // The shift or the order has no back-end id yet: the outbox sends the order once it has.
        co_return _offlineResult(draft);
    }
    auto outcome = co_await OrderCall::attempt(_sendCheckout(draft), "checkout");
    if (outcome.value) {
        co_return *outcome.value;
    }
    if (outcome.isRefused()) {
        co_await _takeBack(_undoCheckout(saved, draft.till));
        throw *outcome.refusal;
    }
    co_return _offlineResult(draft);
}

// One job and one transaction per checkout: the reads it prices against, the
// order row (numbered for the day when it has no number yet), its outbox row,
// the drawer and the customer's credit.
QCoro::Task<StoredCheckout> OrderRepository::_storeCheckout(CreateOrderPayload request,
                                                            std::optional<qint64> settledOrderId)
{
    const QDateTime now = _clock.now();
    const CheckoutMoment moment{now, now.toLocalTime().toString(Qt::ISODateWithMs), _terminalNumber()};
    const PinSealer* sealer = &_pinSealer;
    // Handed back by pointer, so the draft's JSON is not copied on its way to the loop.
    auto job = [request = std::move(request), settledOrderId, moment, sealer](Db& database) {
        return database.transaction([&] {
            CheckoutBasis basis =
                readCheckoutBasis(database, request.paymentMethod, request.clientUuid, settledOrderId);
            refuseVoidedOrder(basis, request, settledOrderId);
            auto stored =
                std::make_shared<StoredCheckout>(StoredCheckout{_draft(request, settledOrderId, basis, moment), {}});
            CheckoutDraft& draft = stored->draft;
            LocalOrderModel& row = draft.row;
            if (draft.drawsDailySeq) {
                row.dailySeq = OrderRows::nextDailySeq(database, moment.nowText.left(dayLength));
                if (row.displayOrderId.isEmpty()) {
                    row.displayOrderId = OrderStatus::displayOrderNumber(0, moment.terminalNumber, row.dailySeq);
                }
            }
            // The payload is written here and needed no more. The row the
            // order was read from is the one this write replaces: a sale or
            // settlement that finds none writes under a key that has none.
            OutboxEntry queued{draft.actionType, draft.outboxClientUuid, std::move(draft.outboxPayload)};
            stored->saved = OrderRows::saveOver(database, std::move(basis.storedRow), row, std::move(queued), *sealer,
                                                moment.nowText);
            draft.till.apply(database, moment.nowText);
            return stored;
        });
    };
    const std::shared_ptr<StoredCheckout> stored = co_await _database.run(*this, std::move(job));
    co_return std::move(*stored);
}

// A new sale counts as done only under the number the back end gave it; a
// settlement keeps the order's number unless the reply names another.
QCoro::Task<CheckoutResult> OrderRepository::_sendCheckout(const CheckoutDraft& draft)
{
    const Json reply = co_await whileAlive(this, _api.post(draft.path, draft.body, _headers(draft.outboxClientUuid)));
    const Json& body = unwrapData(reply);
    const qint64 orderId = draft.knownOrderId > 0 ? ReplyId::optional(body, "order_id").value_or(draft.knownOrderId)
                                                  : ReplyId::required(body, "order_id");
    auto confirm = [clientUuid = draft.row.clientUuid, outboxClientUuid = draft.outboxClientUuid, orderId,
                    now = _now()](Db& database) {
        database.transaction([&] {
            OrderRows::markSynced(database, clientUuid, orderId, Json::array(), now);
            OutboxRows::markStatus(database, outboxClientUuid, OutboxStatuses::synced);
        });
    };
    co_await _database.run(*this, std::move(confirm));
    co_return ofTicket(CheckoutResult::fromJson(withOrderFigures(body, orderId, draft.price),
                                                draft.request.paymentMethod, draft.request.amountTendered,
                                                draft.request.changeDue),
                       draft.request);
}

QCoro::Task<> OrderRepository::_undoCheckout(SavedOrder saved, TillEffects till)
{
    auto undo = [saved, till, now = _now()](Db& database) {
        database.transaction([&] {
            OrderRows::undoSave(database, saved);
            till.reversed().apply(database, now);
        });
    };
    co_await _database.run(*this, std::move(undo));
}

// Without the back end's receipt data, the result itself says whom the ticket
// was for and at what rate it was taxed, so its receipt can print them.
CheckoutResult OrderRepository::_offlineResult(const CheckoutDraft& draft) const
{
    const CreateOrderPayload& request = draft.request;
    CheckoutResult result = ofTicket(
        CheckoutResult::offline(draft.row.clientUuid, draft.row.dailySeq, request.paymentMethod, _terminalNumber(),
                                request.amountTendered, request.changeDue, draft.price.subtotal, draft.price.discount,
                                draft.price.tax, draft.price.total, request.cart),
        request);
    result.customerName = draft.row.customerName;
    result.customerPhone = draft.row.customerPhone;
    result.taxRate = draft.price.taxRate;
    return result;
}

// The refusal reaches the caller even when taking the writes back fails.
QCoro::Task<> OrderRepository::_takeBack(QCoro::Task<> undo)
{
    try {
        co_await std::move(undo);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("⚠️ [OrderRepository]: Could not take back a refused change: %1")
                                    .arg(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> OrderRepository::_queue(OutboxEntry entry)
{
    entry.payload = _pinSealer.sealPins(std::move(entry.payload));
    auto job = [entry](Db& database) { OutboxRows::enqueue(database, entry); };
    co_await _database.run(*this, std::move(job));
}

QString OrderRepository::_lookupKey(qint64 orderId, const std::optional<QString>& clientUuid)
{
    return clientUuid && !clientUuid->isEmpty() ? *clientUuid : QString::number(orderId);
}

ApiHeaders OrderRepository::_headers(const std::optional<QString>& idempotencyKey) const
{
    ApiHeaders headers;
    if (idempotencyKey) {
        headers.set(QStringLiteral("X-Idempotency-Key"), *idempotencyKey);
    }
    return headers;
}

qint64 OrderRepository::_terminalNumber() const
{
    return parseDecimalInteger(_config.terminalId()).value_or(1);
}

QString OrderRepository::_now() const
{
    return _clock.now().toLocalTime().toString(Qt::ISODateWithMs);
}

std::optional<qint64> OrderRepository::_sentShiftOf(const LocalOrderModel& order,
                                                    const std::optional<ShiftRows::ActiveKeys>& openShift)
{
    if (order.localShiftId || order.serverShiftId) {
        return order.serverShiftId;
    }
    if (order.shiftId && openShift && openShift->isNamedBy(*order.shiftId)) {
        return openShift->keys().serverId;
    }
    return order.shiftId;
}
