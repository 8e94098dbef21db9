/*
 * Keeps the ticket on screen as one CartState that is replaced whole through setState, next to a
 * single slot for a held ticket. Edits copy the lines, change the copy and publish it through
 * _setItems, while another ticket takes the screen through _startNewTicket or recallParkedTicket,
 * which also move the ticket id and generation. A kitchen round copies the ticket and its id
 * before it waits; _applyRound then uses that id to find the ticket on screen or in the slot. Tax
 * configuration and the default order type arrive from the followed notifiers, and the helpers at
 * the top turn stored orders back into cart lines.
 */
#include "pos/providers/cart_notifier.h"

#include "core/constants/tenders.h"
#include "core/models/create_order_payload.h"
#include "core/models/menu_item.h"
#include "core/models/order_detail.h"
#include "core/state/provider_container.h"
#include "core/storage/local_database_service.h"
#include "core/utils/clock.h"
#include "core/utils/json_read.h"
#include "core/utils/money.h"
#include "engine/while_alive.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/order_repository.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

using namespace JsonRead;

namespace {

const QString defaultFeeLabel = QStringLiteral("POS Service Fee");
const QString walkIn = QStringLiteral("Walk-In");

// The iterator points into the list passed in, so callers search their own copy of the lines and
// compare with that copy's end().
QList<CartItem>::iterator findLine(QList<CartItem>& items, const QString& lineId)
{
    return std::find_if(items.begin(), items.end(), [&lineId](const CartItem& line) { return line.lineId == lineId; });
}

// This is wall-clock time, which can stand still between two calls or be set back; _newLineId
// makes up for both.
qint64 systemMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Every unsent line of `lines` fired in the given round; fired lines as they were.
QList<CartItem> markedUnsent(const QList<CartItem>& lines, qint64 batchId, qint64 batchNumber)
{
    QList<CartItem> marked = lines;
    for (CartItem& line : marked) {
        // A line that went in an earlier round keeps that round's batch id and number; overwriting
        // them would move it into the new round.
        if (!line.isSentToKitchen()) {
            line = line.copyWith({.isFired = true, .orderBatchId = batchId, .batchNumber = batchNumber});
        }
    }
    return marked;
}

// The catalogue item of a stored order line: its own id, which the back end
// and this terminal both keep as the item id, else the order's line id.
qint64 menuIdOf(const OrderItemDetail& line)
{
    qint64 itemId = 0;
    if (line.id && line.id->is_number_integer()) {
        itemId = line.id->get<qint64>();
    } else if (line.id && line.id->is_string()) {
        // Text that is no number converts to 0, so "17" gives 17 while "abc" falls through to the
        // order's line id below.
        itemId = toText(*line.id).toLongLong();
    }
    return itemId >= 1 ? itemId : std::max<qint64>(line.orderMenuId, 0);
}

// A stored line's price includes its options; the cart keeps the base price
// and prices the options on top.
CartItem cartLineOf(const OrderItemDetail& line)
{
    CartItem item;
    item.lineId = line.lineId.value_or(
        QStringLiteral("%1_%2").arg(line.id ? textForm(*line.id) : QString()).arg(line.orderMenuId));
    item.menuId = menuIdOf(line);
    item.name = line.name;
    item.quantity = line.quantity;
    item.comment = line.comment;
    double optionsPrice = 0;
    for (const OrderItemOptionDetail& option : line.selectedOptions) {
        item.selectedOptions.append(
            SelectedOption{option.optionValueId, option.name, option.name, option.price, option.qty});
        optionsPrice += option.price * static_cast<double>(option.qty);
    }
    // The option total has to come off or the options would be charged twice. A stored price of
    // 12.50 with one option of 1.50 taken twice gives a base price of 9.50. Rounding removes the
    // binary residue of the subtraction.
    item.price = money::round2(line.price - optionsPrice);
    item.orderBatchId = line.orderBatchId;
    item.batchNumber = line.batchNumber;
    // Either mark is enough to lock the line as sent. A batch number of 0 without a batch id
    // counts as unsent, so such a line can still be edited and fired.
    item.isFired = line.orderBatchId.has_value() || line.batchNumber.value_or(0) > 0;
    return item;
}

// A coupon object without a "code" is treated as no coupon, which makes loadFromOrderDetail clear
// the field rather than keep the previous ticket's coupon.
std::optional<AppliedCoupon> couponOf(const std::optional<Json>& coupon)
{
    if (!coupon || find(*coupon, "code") == nullptr) {
        return std::nullopt;
    }
    AppliedCoupon applied;
    applied.code = readTextForm(*coupon, "code");
    applied.type = readTextForm(*coupon, "type", QStringLiteral("P"));
    applied.value = readDouble(*coupon, "discount");
    return applied;
}

// Unlike a coupon, a manual discount has no field that must be there: a stored object yields a
// discount even without an authorizer or reason, and its type falls back to "fixed".
std::optional<AppliedManualDiscount> manualDiscountOf(const std::optional<Json>& discount)
{
    if (!discount) {
        return std::nullopt;
    }
    AppliedManualDiscount applied;
    applied.discountType = readString(*discount, "discount_type", QStringLiteral("fixed"));
    applied.valueEntered = readDouble(*discount, "value_entered");
    applied.authorizerId = readOptionalInt(*discount, "authorizer_id");
    applied.authorizerName = readOptionalString(*discount, "authorizer_name");
    applied.reasonCode = readOptionalString(*discount, "reason_code");
    return applied;
}

// A walk-in guest recorded without a customer id is no customer. The back
// end names the guest in "first_name", this terminal's stored orders in "name".
std::optional<Json> customerOf(const std::optional<Json>& customer)
{
    // Both conditions are needed. {"name": "Walk-In"} becomes no customer, but the same name with
    // a "customer_id" is a real record and is kept.
    if (customer && find(*customer, "customer_id") == nullptr
        && readTextForm(*customer, {"first_name", "name"}) == walkIn) {
        return std::nullopt;
    }
    return customer;
}

} // namespace

// The first ticket does not pass through _startNewTicket, so it has ticket id 0, the same number
// an empty park slot carries. _applyRound depends on telling those two apart.
CartNotifier::CartNotifier(const Clock& clock, MicrosecondClock microseconds, QObject* parent)
    : Notifier<CartState>(CartState{}, parent)
    , _clock(clock)
    , _microseconds(std::move(microseconds))
{
}

// Returns a reference to the slot itself, so its content changes under the caller with the next
// park or recall, and also when discardTickets or clearTicketsOf empties it. Copy it to keep it.
const std::optional<CartState>& CartNotifier::parkedTicket() const
{
    return _parkedTicket;
}

void CartNotifier::followSignIn(const AuthNotifier& auth)
{
    // The signal reports later changes, so the direct call below is what picks up a configuration
    // loaded before the cart existed. With the cart as context object, the connection ends when
    // the cart is destroyed.
    connect(&auth, &NotifierBase::changed, this, [this, &auth] { _onSignInChanged(auth); });
    _onSignInChanged(auth);
}

void CartNotifier::followSettings(const PosSettingsNotifier& settings)
{
    connect(&settings, &NotifierBase::changed, this, [this, &settings] { _onSettingsChanged(settings); });
    _onSettingsChanged(settings);
}

// A PIN digit typed keeps the map object; a loaded bootstrap brings a new one.
void CartNotifier::_onSignInChanged(const AuthNotifier& auth)
{
    const std::shared_ptr<const Json> tax = auth.state().taxConfig;
    const bool isNew = tax && tax != _followedTaxConfig;
    // Recorded before it is applied, so an unreadable map is reported once and not again with each
    // digit typed. Holding the pointer also keeps the old map alive, so a new one cannot reuse its
    // address and pass for the same. A state without a map resets this, after which the same map
    // counts as new.
    _followedTaxConfig = tax;
    if (isNew) {
        setTaxFromBootstrap(*tax);
    }
}

// A ticket in progress keeps its order type. An empty default is no order
// type to ring up under, so it changes nothing.
void CartNotifier::_onSettingsChanged(const PosSettingsNotifier& settings)
{
    const QString orderType = settings.state().defaultOrderType;
    // The followed value starts out unset, so the first call counts as a change and applies the
    // default the settings already hold.
    const bool isChanged = orderType != _followedDefaultOrderType;
    // Recorded even when the ticket has lines and the change is not applied. Otherwise some
    // unrelated settings change after the ticket was cleared would look like a new default and
    // override the order type chosen since.
    _followedDefaultOrderType = orderType;
    if (isChanged && !orderType.isEmpty() && isCartEmpty()) {
        setOrderType(orderType);
    }
}

void CartNotifier::addItem(const MenuItem& item, QList<SelectedOption> options, std::optional<QString> instructions,
                           qint64 quantity)
{
    if (quantity <= 0) {
        return;
    }
    QList<CartItem> items = state().items;
    for (CartItem& line : items) {
        // A sent line is passed over because its quantity is what the kitchen was told. With 2
        // sent and 1 more added, the ticket shows the sent line of 2 and a new unsent line of 1.
        if (!line.isSentToKitchen() && line.matchesCustomization(item.id, options, instructions)) {
            line = line.copyWith({.quantity = line.quantity + quantity});
            _setItems(std::move(items));
            return;
        }
    }
    CartItem line;
    line.lineId = _newLineId(QString::number(item.id));
    line.menuId = item.id;
    line.name = item.name;
    line.price = item.price;
    line.quantity = quantity;
    line.selectedOptions = std::move(options);
    line.comment = std::move(instructions);
    items.append(std::move(line));
    _setItems(std::move(items));
}

void CartNotifier::addCustomItem(std::optional<QString> comment, QString name, qint64 quantity, double price)
{
    // A price of 0 is accepted, so an item can be rung up free of charge.
    if (quantity <= 0 || price < 0) {
        return;
    }
    const QString trimmed = name.trimmed();
    CartItem line;
    line.lineId = _newLineId(QStringLiteral("custom"));
    line.name = trimmed.isEmpty() ? QStringLiteral("Custom Item") : trimmed;
    line.price = price;
    line.quantity = quantity;
    line.comment = std::move(comment);
    line.isCustom = true;
    QList<CartItem> items = state().items;
    items.append(std::move(line));
    _setItems(std::move(items));
}

bool CartNotifier::updateQuantity(const QString& lineId, qint64 quantity)
{
    QList<CartItem> items = state().items;
    const auto line = findLine(items, lineId);
    if (line == items.end() || line->isSentToKitchen()) {
        return false;
    }
    // Checked after the sent test above, so setting a sent line to 0 is refused and does not
    // remove it.
    if (quantity < 1) {
        return removeItem(lineId);
    }
    for (CartItem& item : items) {
        if (item.lineId == lineId) {
            item = item.copyWith({.quantity = quantity});
        }
    }
    _setItems(std::move(items));
    return true;
}

bool CartNotifier::removeItem(const QString& lineId)
{
    QList<CartItem> items = state().items;
    const auto line = findLine(items, lineId);
    if (line == items.end() || line->isSentToKitchen()) {
        return false;
    }
    // Works on a copy of the lines; the ticket on screen changes when _setItems publishes the
    // copy.
    items.removeIf([&lineId](const CartItem& item) { return item.lineId == lineId; });
    _setItems(std::move(items));
    return true;
}

void CartNotifier::clearCart()
{
    const CartState& current = state();
    // The tax rate is reset because setPaymentMethodTax or setTaxConfig may have left the card
    // rate or 0 from the last payment. The clear flags are needed because copyWith leaves a field
    // alone when no value is given for it.
    _startNewTicket(current.copyWith({.items = QList<CartItem>{},
                                      .taxRate = current.isTaxEnabled ? current.cashTaxRate : 0.0,
                                      .isRecalledOrder = false,
                                      .clearTableNumber = true,
                                      .clearCustomer = true,
                                      .clearCoupon = true,
                                      .clearManualDiscount = true,
                                      .clearActiveOrderId = true,
                                      .clearOfflineClientUuid = true}));
}

void CartNotifier::discardTickets()
{
    _setParked(std::nullopt, 0);
    clearCart();
}

bool CartNotifier::clearTicketsOf(const QList<OrderKeys>& orders, std::optional<QString> notice)
{
    const auto holdsOneOf = [&orders](const CartState& ticket) {
        return std::any_of(orders.begin(), orders.end(),
                           [&ticket](const OrderKeys& order) { return ticket.holdsOrder(order); });
    };
    // Both tickets are tested before either is cleared, so the signals sent by the first clearing
    // cannot affect the second decision. One order may match both, and then both go.
    const bool clearsParked = _parkedTicket && holdsOneOf(*_parkedTicket);
    const bool clearsTicket = holdsOneOf(state());
    if (clearsParked) {
        _setParked(std::nullopt, 0);
    }
    if (clearsTicket) {
        clearCart();
    }
    const bool isCleared = clearsParked || clearsTicket;
    if (isCleared && notice) {
        // Stored before the signal, so a slot that calls takeNotice at once finds it. A notice
        // nobody has taken yet is replaced. Without a match nothing is stored or announced.
        _notice = std::move(notice);
        emit noticeLeft();
    }
    return isCleared;
}

std::optional<QString> CartNotifier::takeNotice()
{
    // Reading empties the field in the same step, so a second caller gets nothing and the message
    // is not shown twice.
    return std::exchange(_notice, std::nullopt);
}

void CartNotifier::clearDrafts()
{
    // The ticket keeps its id and generation, so work begun on it still counts as belonging to the
    // ticket on screen.
    _setItems(state().firedItems());
}

void CartNotifier::parkTicket()
{
    if (state().isEmpty()) {
        return;
    }
    // Must come before clearCart, which replaces both the state and the ticket id. The id goes
    // into the slot with the ticket so that a kitchen round still under way can reach it there.
    _setParked(state(), _ticketId);
    clearCart();
}

bool CartNotifier::recallParkedTicket()
{
    if (!_parkedTicket) {
        return false;
    }
    // State and id are copied out first because emptying the slot on the next line wipes both.
    const CartState parked = *_parkedTicket;
    const quint64 parkedTicketId = _parkedTicketId;
    _setParked(std::nullopt, 0);
    // The ticket gets its old id back, so the answer to a round fired before it was parked still
    // lands on it. The generation moves on regardless, since the screen now shows another ticket.
    _ticketId = parkedTicketId;
    ++_ticketGeneration;
    setState(parked);
    return true;
}

void CartNotifier::setOrderType(const QString& orderType)
{
    setState(state().copyWith({.orderType = orderType}));
}

void CartNotifier::setTableNumber(std::optional<QString> tableNumber)
{
    // An absent number would mean "unchanged" to copyWith, so removing the table needs the clear
    // flag. The coupon and manual discount setters below work the same way.
    setState(state().copyWith({.tableNumber = tableNumber, .clearTableNumber = !tableNumber.has_value()}));
}

void CartNotifier::attachCustomer(Json customer)
{
    setState(state().copyWith({.customer = std::move(customer)}));
}

void CartNotifier::detachCustomer()
{
    setState(state().copyWith({.clearCustomer = true}));
}

void CartNotifier::applyCoupon(std::optional<AppliedCoupon> coupon)
{
    setState(state().copyWith({.coupon = coupon, .clearCoupon = !coupon.has_value()}));
}

void CartNotifier::applyManualDiscount(std::optional<AppliedManualDiscount> discount)
{
    setState(state().copyWith({.manualDiscount = discount, .clearManualDiscount = !discount.has_value()}));
}

void CartNotifier::setTaxFromBootstrap(const Json& tax)
{
    // Every field is read before any is applied, so a value of another kind
    // leaves the previous configuration whole.
    try {
        if (!tax.is_object()) {
            throwTypeError(tax, "object");
        }
        const bool isTaxEnabled = readBool(tax, "is_tax_enabled");
        const double cashTaxRate = readDouble(tax, "cash_tax_rate");
        // With tax switched off the applied rate is 0 while the configured cash and card rates are
        // still stored. With it on, a cash rate of 16 becomes the applied rate until a payment
        // method is chosen.
        setState(state().copyWith({.taxRate = isTaxEnabled ? cashTaxRate : 0.0,
                                   .isTaxInclusive = readBool(tax, "is_tax_inclusive"),
                                   .isFiscalSyncEnabled = readBool(tax, "is_fiscal_sync_enabled"),
                                   .isTaxEnabled = isTaxEnabled,
                                   .cashTaxRate = cashTaxRate,
                                   .cardTaxRate = readDouble(tax, "card_tax_rate"),
                                   .posFeeAmount = readDouble(tax, "pos_fee", 1.0),
                                   .posFeeLabel = readString(tax, "pos_fee_label", defaultFeeLabel)}));
    } catch (const Json::exception& error) {
        qWarning().noquote() << QStringLiteral(
                                    "⚠️ [CartNotifier]: tax configuration kept, the new one is unreadable: %1")
                                    .arg(QString::fromUtf8(error.what()));
    }
}

void CartNotifier::setPaymentMethodTax(const QString& method)
{
    const CartState& current = state();
    double rate = 0;
    if (current.isTaxEnabled) {
        // The method is lowercased before the comparison, so "CARD" selects the card rate; any
        // other text, even an empty one, selects the cash rate.
        rate = method.toLower() == Tenders::card ? current.cardTaxRate : current.cashTaxRate;
    }
    setState(current.copyWith({.taxRate = rate}));
}

void CartNotifier::setTaxConfig()
{
    // Sets just the applied rate and leaves the configured rates alone, so a later
    // setPaymentMethodTax or clearCart brings the tax back.
    setState(state().copyWith({.taxRate = 0.0}));
}

bool CartNotifier::isCartEmpty() const
{
    return state().isEmpty();
}

quint64 CartNotifier::ticketGeneration() const
{
    return _ticketGeneration;
}

void CartNotifier::loadFromOrderDetail(const OrderDetail& detail)
{
    QList<CartItem> items;
    for (const OrderItemDetail& line : detail.cart) {
        items.append(cartLineOf(line));
    }
    // Everything is converted before _startNewTicket runs. If a stored value cannot be read and
    // throws, the exception reaches the caller and the ticket on screen is still the old one.
    const std::optional<QString> tableNumber = detail.tableNumber();
    const std::optional<AppliedCoupon> coupon = couponOf(detail.coupon);
    const std::optional<AppliedManualDiscount> manualDiscount = manualDiscountOf(detail.manualDiscount);
    const std::optional<Json> customer = customerOf(detail.customer);
    // An empty uuid counts as none; kept as a link, it would steer the next round to an order that
    // cannot be identified.
    const bool hasClientUuid = detail.clientUuid && !detail.clientUuid->isEmpty();
    _startNewTicket(
        state().copyWith({.items = items,
                          .orderType = detail.orderType,
                          .tableNumber = tableNumber,
                          .customer = customer,
                          .coupon = coupon,
                          .manualDiscount = manualDiscount,
                          .activeOrderId = detail.orderId > 0 ? std::optional(detail.orderId) : std::nullopt,
                          .offlineClientUuid = hasClientUuid ? detail.clientUuid : std::nullopt,
                          .isRecalledOrder = true,
                          .clearTableNumber = !tableNumber,
                          .clearCustomer = !customer,
                          .clearCoupon = !coupon,
                          .clearManualDiscount = !manualDiscount,
                          .clearActiveOrderId = detail.orderId <= 0,
                          .clearOfflineClientUuid = !hasClientUuid}));
}

QCoro::Task<FireBatchResult> CartNotifier::fireDraftsToKitchen(std::optional<qint64> staffId, OrderRepository& orders,
                                                               std::optional<qint64> shiftId)
{
    // A copy, not a reference: the cashier can go on editing during the wait, and the round has to
    // be compared later with the lines as they were when it left.
    const CartState ticket = state();
    if (!ticket.hasUnsentItems()) {
        throw std::runtime_error("No unsent items to fire to kitchen.");
    }
    // The recalled flag alone is not enough; an order id or client uuid must say which order to
    // continue. Otherwise the ticket creates an order, as a new one does.
    if (ticket.isRecalledOrder && (ticket.activeOrderId || ticket.offlineClientUuid)) {
        auto round = _fireLaterRound(ticket, orders);
        co_return co_await std::move(round);
    }
    auto round = _fireFirstRound(ticket, staffId, orders, shiftId);
    co_return co_await std::move(round);
}

QCoro::Task<FireBatchResult> CartNotifier::_fireLaterRound(CartState ticket, OrderRepository& orders)
{
    // Read before the wait, because by the time the answer comes the ticket may be parked or
    // another may be on screen.
    const quint64 ticketId = _ticketId;
    auto request = whileAlive(
        this, orders.fireOrderBatch(ticket.activeOrderId.value_or(0), ticket.items, ticket.offlineClientUuid));
    const FireBatchResult round = co_await std::move(request);
    // Lines listed in the answer are taken as they are. With an empty list the lines that went are
    // marked here, and a missing batch number falls back to the batch id: batch 7 without a number
    // becomes round 7.
    const QList<CartItem> fired = round.items.isEmpty()
        ? markedUnsent(ticket.items, round.batchId, round.batchNumber.value_or(round.batchId))
        : round.items;
    _applyRound(ticketId, fired, ticket.items, {});
    co_return round;
}

QCoro::Task<FireBatchResult> CartNotifier::_fireFirstRound(CartState ticket, std::optional<qint64> staffId,
                                                           OrderRepository& orders, std::optional<qint64> shiftId)
{
    const quint64 ticketId = _ticketId;
    // A ticket that already has a client uuid keeps it. Otherwise the key is made of the time in
    // milliseconds and the unsent lines, as in "ord_1700000000000_3" for three of them.
    const QString clientKey = ticket.offlineClientUuid.value_or(
        QStringLiteral("ord_%1_%2").arg(_clock.now().toMSecsSinceEpoch()).arg(ticket.unsentCount()));
    QList<CartItem> marked;
    for (const CartItem& line : ticket.items) {
        marked.append(line.copyWith({.isFired = true, .orderBatchId = 1, .batchNumber = 1}));
    }

    CreateOrderPayload payload;
    // Built from the marked copy, so the submitted order already records its lines as round 1,
    // while the ticket on screen stays unmarked until the answer arrives.
    for (const CartItem& line : marked) {
        payload.cart.push_back(line.toJson());
    }
    payload.orderType = ticket.orderType;
    payload.tableNumber = ticket.tableNumber;
    payload.customer = ticket.customer;
    payload.paymentMethod = Tenders::payLater;
    payload.coupon = ticket.coupon ? std::optional(ticket.coupon->toJson()) : std::nullopt;
    payload.manualDiscount = ticket.manualDiscount ? std::optional(ticket.manualDiscount->toJson()) : std::nullopt;
    payload.clientUuid = clientKey;
    payload.staffId = staffId;
    payload.shiftId = shiftId;

    auto request = whileAlive(this, orders.submitOrder(std::move(payload)));
    const CheckoutResult created = co_await std::move(request);
    // An id below 1 means the order has no number yet. activeOrderId is then left unset, and the
    // client uuid alone links the ticket to its order; the next round goes through _fireLaterRound
    // with id 0 and that uuid.
    const bool isNumbered = created.orderId >= 1;
    CartStateChanges orderLink;
    if (isNumbered) {
        orderLink.activeOrderId = created.orderId;
    }
    orderLink.offlineClientUuid = created.clientUuid.value_or(clientKey);
    orderLink.isRecalledOrder = true;
    _applyRound(ticketId, marked, ticket.items, orderLink);

    FireBatchResult result;
    result.batchId = 1;
    result.batchNumber = 1;
    result.orderId = created.orderId;
    if (isNumbered) {
        // Order 42 reads "#42". Without an id the order number from the answer is shown, or
        // "Offline ticket" when that is empty.
        result.orderNumber = QStringLiteral("#%1").arg(created.orderId);
    } else {
        result.orderNumber = created.orderNumber.isEmpty() ? QStringLiteral("Offline ticket") : created.orderNumber;
    }
    result.items = marked;
    co_return result;
}

void CartNotifier::_applyRound(quint64 ticketId, const QList<CartItem>& fired, const QList<CartItem>& sentFrom,
                               const CartStateChanges& orderLink)
{
    const auto answered = [&](const CartState& ticket) {
        // Starts from the ticket as it is now, so a table or customer changed during the wait
        // survives; the lines are rebuilt and the order link is laid on top. A later round passes
        // an empty link, which leaves the existing one in place.
        CartStateChanges changes = orderLink;
        changes.items = fired + _linesAddedSince(sentFrom, ticket.items);
        return ticket.copyWith(changes);
    };
    if (ticketId == _ticketId) {
        // The ticket on screen keeps its id and generation here, since a fired round does not make
        // it another ticket.
        setState(answered(state()));
    } else if (_parkedTicket && ticketId == _parkedTicketId) {
        _setParked(answered(*_parkedTicket), ticketId);
    }
}

QList<CartItem> CartNotifier::_linesAddedSince(const QList<CartItem>& sentFrom, const QList<CartItem>& current)
{
    QHash<QString, const CartItem*> sent;
    for (const CartItem& line : sentFrom) {
        // The map points into `sentFrom`, which outlives this call. Matching uses the lines that
        // were sent, not those in the answer, whose ids may differ.
        sent.insert(line.lineId, &line);
    }
    QList<CartItem> added;
    for (const CartItem& line : current) {
        const CartItem* went = sent.value(line.lineId);
        if (went == nullptr) {
            // If 2 went and the line now reads 5, a new unsent line of 3 remains. If it was
            // lowered or removed meanwhile, nothing is added here and the quantity that went stays
            // on the ticket as fired.
            added.append(line);
        } else if (!went->isSentToKitchen() && line.quantity > went->quantity) {
            // A tap merged into a line already on its way: the kitchen has
            // the quantity that went, the rest waits for the next round.
            CartItem rest = line.copyWith({.quantity = line.quantity - went->quantity});
            // The rest needs an id of its own because the fired line keeps the old one, and edits
            // look lines up by id.
            rest.lineId = _newLineId(line.isCustom ? QStringLiteral("custom") : QString::number(line.menuId));
            added.append(std::move(rest));
        }
    }
    return added;
}

QString CartNotifier::_newLineId(const QString& prefix)
{
    // Two lines made within one microsecond still get ids of their own.
    _lastLineMicroseconds = std::max(_microseconds(), _lastLineMicroseconds + 1);
    return QStringLiteral("%1_%2").arg(prefix).arg(_lastLineMicroseconds);
}

void CartNotifier::_setItems(QList<CartItem> items)
{
    setState(state().copyWith({.items = std::move(items)}));
}

void CartNotifier::_startNewTicket(CartState next)
{
    // Counts on from the highest id given out, not from the current one, which a recall can lower.
    // Park ticket 0, recall it from screen ticket 1 and clear: the new ticket is 2, so a late
    // answer for ticket 1 cannot land on it.
    _ticketId = ++_lastTicketId;
    ++_ticketGeneration;
    // Published last, so listeners that react to the new state already see the new ticket id and
    // generation.
    setState(std::move(next));
}

void CartNotifier::_setParked(std::optional<CartState> parked, quint64 parkedTicketId)
{
    // Ticket and id are written together, before the signal, so listeners do not see one without
    // the other. The signal is sent even when the slot was empty and stays empty.
    _parkedTicket = std::move(parked);
    _parkedTicketId = parkedTicketId;
    emit parkedTicketChanged();
}

// The sign-in holder and the settings are followed, not depended on: a
// rebuild of either (a new API client rebuilds the sign-in holder) must not
// rebuild the cart and throw the ticket away.
const Provider<CartNotifier> cartProvider{
    "cartProvider", [](ProviderContainer& container) {
        auto cart = std::make_unique<CartNotifier>(container.read(clockProvider), systemMicroseconds);
        // Connected before the part that may fail, so the tickets are discarded with a set-aside
        // database even when the cart follows nothing.
        QObject::connect(&container.read(localDatabaseServiceProvider), &LocalDatabaseService::fileSetAside, cart.get(),
                         &CartNotifier::discardTickets);
        // A failure here still yields a working cart. If the sign-in state cannot be read, the
        // settings are not followed either; if just the settings fail, the tax configuration goes
        // on being followed.
        try {
            cart->followSignIn(container.readWithoutDepending(authProvider));
            cart->followSettings(container.readWithoutDepending(posSettingsProvider));
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral(
                                        "⚠️ [CartNotifier]: not following the sign-in state and settings: %1")
                                        .arg(QString::fromUtf8(error.what()));
        }
        return cart;
    }};
