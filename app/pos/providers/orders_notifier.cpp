/*
 * Loads the orders hub's lists, derives the visible view from them and keeps one selected order
 * with its detail. A load goes through _fetchData to _applyLoaded, which replaces the lists,
 * filters them again and settles the selection; filter changes rework the lists already held
 * through _publishView, without a new load. Voids and refunds share _changeOrder, which reloads
 * after a success. Other calls can run during an await, so loads and selections take a number
 * before it, compare it afterwards and read state() afresh, which keeps changes made meanwhile.
 */
#include "pos/providers/orders_notifier.h"

#include "core/api/api_exception.h"
#include "core/constants/order_statuses.h"
#include "core/constants/server_row_key.h"
#include "core/state/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "engine/while_alive.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/shift_notifier.h"
#include "pos/repositories/order_lists.h"
#include "pos/repositories/order_repository.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

const QString source = QStringLiteral("OrdersNotifier");
const QString allTypes = QStringLiteral("all");

// An ApiException in its full text form, so the code and status show too.
QString failureText(std::exception_ptr failure)
{
    // The failure must not be null, since rethrowing a null exception pointer is undefined.
    // Callers get here only after a catch block has filled it.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.toString();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// The key an order id alone is cached under.
QString cacheKeyOf(qint64 orderId)
{
    // Ids below 1 are not server rows, so they become their plain digits: 0 gives "0".
    return orderId >= 1 ? ServerRowKey::of(orderId) : QString::number(orderId);
}

bool keepsStatus(const OrderSummary& order, const QString& status)
{
    if (status == PaymentStatuses::unpaid) {
        return order.isUnpaid();
    }
    if (status == PaymentStatuses::paid) {
        return order.isPaid();
    }
    if (status == PaymentStatuses::voided) {
        return order.isVoided();
    }
    // A status other than the three above, "all" included, filters nothing out.
    return true;
}

// Takeaway orders are written "pickup"; the "collection" filter keeps them too.
bool keepsType(const OrderSummary& order, const QString& orderType)
{
    return order.orderType.compare(orderType, Qt::CaseInsensitive) == 0
        || (orderType.compare(QLatin1String("collection"), Qt::CaseInsensitive) == 0
            && order.orderType.compare(QLatin1String("pickup"), Qt::CaseInsensitive) == 0);
}

// `query` is trimmed and lower-cased; the phone is matched without its blanks.
bool matchesSearch(const OrderSummary& order, const QString& query)
{
    // These are substring matches, so the query "12" finds order 312 as well as order 12.
    if (QString::number(order.orderId).contains(query) || order.displayOrderNumber().toLower().contains(query)
        || order.customerName.toLower().contains(query)) {
        return true;
    }
    // Works on a copy, so the order keeps its phone as written: "020 7946" is compared as
    // "0207946" and is found by the query "0794".
    QString phone = order.telephone;
    phone.removeIf([](QChar character) { return character.isSpace(); });
    return phone.contains(query);
}

// The sorts are stable, so orders that tie, such as two with the same total, stay in the order
// they came in. An unknown sortBy falls through to the last branch, newest first.
void sortOrders(QList<OrderSummary>& orders, const QString& sortBy)
{
    if (sortBy == QLatin1String("oldest")) {
        std::stable_sort(orders.begin(), orders.end(),
                         [](const OrderSummary& a, const OrderSummary& b) { return a.createdAt < b.createdAt; });
    } else if (sortBy == QLatin1String("amount_high")) {
        std::stable_sort(orders.begin(), orders.end(),
                         [](const OrderSummary& a, const OrderSummary& b) { return a.total > b.total; });
    } else if (sortBy == QLatin1String("amount_low")) {
        std::stable_sort(orders.begin(), orders.end(),
                         [](const OrderSummary& a, const OrderSummary& b) { return a.total < b.total; });
    } else {
        std::stable_sort(orders.begin(), orders.end(),
                         [](const OrderSummary& a, const OrderSummary& b) { return a.createdAt > b.createdAt; });
    }
}

// The guest check of an order the back end has not numbered.
Json offlineGuestCheck(const OrderDetail& order)
{
    Json cart = Json::array();
    for (const OrderItemDetail& line : order.cart) {
        cart.push_back(Json{{"name", line.name.toStdString()}, {"quantity", line.quantity}, {"price", line.price}});
    }
    // With no server number to give, order_id is 0 and the display number serves as the invoice
    // number. The total is the order's own, not a sum of the lines.
    return Json{{"status", "offline_provisional"},
                {"order_id", 0},
                {"invoice_no", order.displayOrderNumber().toStdString()},
                {"cart", std::move(cart)},
                {"total", order.total}};
}

// Drops the Json answer so that a refund fits _changeOrder, which takes a task without a result. A
// failure of the call still passes through to the awaiting side.
QCoro::Task<> withoutResult(QCoro::Task<Json> call)
{
    co_await std::move(call);
}

} // namespace

OrdersNotifier::OrdersNotifier(OrderRepository& orders, ActiveShiftReader activeShift, TicketsResolver tickets,
                               const Clock& clock, QObject* parent)
    : Notifier<OrdersState>(OrdersState{}, parent)
    , _orders(orders)
    , _activeShift(std::move(activeShift))
    , _tickets(std::move(tickets))
    , _clock(clock)
{
    // Must stay in the constructor body: the load calls _activeShift and _orders before its first
    // suspension, and by now every member is initialised.
    runDetached(loadOrders(), source);
}

QString OrdersNotifier::voidedTicketNotice(const QString& number)
{
    return QStringLiteral("Order %1 was voided, so its ticket was cleared.").arg(number);
}

QList<OrderSummary> OrdersNotifier::applyFilters(QList<OrderSummary> orders, const QString& status,
                                                 const std::optional<QString>& orderType, const QString& search,
                                                 const QString& sortBy)
{
    // No type, an empty one and "all" each mean that every type is kept.
    const bool filtersType = orderType && !orderType->isEmpty() && *orderType != allTypes;
    const QString query = search.trimmed().toLower();
    // The list is the function's own copy, so the caller's stays whole. An order must pass all
    // three filters; a search of blanks only trims to an empty query and is ignored.
    orders.removeIf([&](const OrderSummary& order) {
        return !keepsStatus(order, status) || (filtersType && !keepsType(order, *orderType))
            || (!query.isEmpty() && !matchesSearch(order, query));
    });
    sortOrders(orders, sortBy);
    return orders;
}

QCoro::Task<> OrdersNotifier::loadOrders()
{
    // Leaves _lastRefreshAt alone, so a debounced refresh right after a full load still runs.
    OrdersState next = state();
    next.isLoading = true;
    next.errorMessage.reset();
    setState(std::move(next));
    co_await _fetchData();
}

QCoro::Task<> OrdersNotifier::refreshOrders(bool debounce)
{
    const QDateTime now = _clock.now();
    // The window is measured from the last refresh that ran, as a skipped call returns before
    // moving the mark. With calls at 0, 1000 and 2000 ms, the first runs, the second is skipped
    // and the third runs, since 2000 is not below 1500.
    if (debounce && _lastRefreshAt && _lastRefreshAt->msecsTo(now) < refreshDebounce.count()) {
        co_return;
    }
    _lastRefreshAt = now;
    OrdersState next = state();
    next.isRefreshing = true;
    next.errorMessage.reset();
    setState(std::move(next));
    co_await _fetchData(true);
}

QCoro::Task<> OrdersNotifier::_fetchData(bool refreshActiveDetail)
{
    const quint64 call = ++_loadCall;
    const std::optional<ShiftSummary> shift = _activeShift();
    std::optional<QString> openedAt;
    std::optional<qint64> shiftId;
    // For the whole day, or when no shift is open, both values stay empty and the repository is
    // asked without a shift to scope by.
    if (state().shiftScope == OrdersShiftScope::currentShift && shift) {
        openedAt = shift->openedAt;
        // A server id counts only from 1 up. With serverShiftId 42 the scope is 42; with none or 0
        // it is the shift's own id.
        shiftId = shift->serverShiftId.value_or(0) >= 1 ? *shift->serverShiftId : shift->id;
    }
    std::optional<OrderLists> lists;
    std::exception_ptr failure;
    try {
        lists = co_await whileAlive(this, _orders.getOrders(openedAt, shiftId));
    } catch (const OwnerGone&) {
        // Has to come before the catch-all, which would treat it as a failed load and go on to use
        // this object's members.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // A later load has started, so this outcome is dropped, failures included. The loading flags
    // stay up on purpose: the latest load lowers both of them when it ends, whichever kind it is.
    if (call != _loadCall) {
        co_return;
    }
    if (!lists) {
        // Only the flags and the message change, so the lists from the last good load stay on
        // screen.
        OrdersState failed = state();
        failed.isLoading = false;
        failed.isRefreshing = false;
        failed.errorMessage = QStringLiteral("Failed to load orders: ") + failureText(failure);
        setState(std::move(failed));
        co_return;
    }
    _applyLoaded(*lists, refreshActiveDetail);
}

void OrdersNotifier::_applyLoaded(const OrderLists& lists, bool refreshActiveDetail)
{
    // Comes first so that a selection started below finds no outdated detail in the cache and
    // fetches a new one.
    _forgetOutdatedDetails(lists.orders);
    OrdersState next = state();
    next.isLoading = false;
    next.isRefreshing = false;
    next.allOrders = lists.orders;
    next.unpaidOrders = lists.unpaidOrders;
    next.recentPaidOrders = lists.recentPaidOrders;
    // The filters come from the state as it is now, not as it was when the load began, so a filter
    // changed during the load is honoured.
    next.orders = applyFilters(lists.orders, next.statusFilter, next.orderTypeFilter, next.searchQuery, next.sortBy);
    if (next.orders.isEmpty()) {
        next.selectedOrderKey.reset();
        next.selectedOrderDetail.reset();
        setState(std::move(next));
        return;
    }
    // Both copies are taken before next is moved into setState, and are needed afterwards to
    // settle the selection.
    const QList<OrderSummary> view = next.orders;
    const std::optional<QString> selectedKey = next.selectedOrderKey;
    setState(std::move(next));
    const auto selected = std::find_if(view.cbegin(), view.cend(), [&selectedKey](const OrderSummary& order) {
        return selectedKey && order.uniqueKey() == *selectedKey;
    });
    // A selection that left the view, or none at all, gives way to the first order shown, from the
    // cache if possible. One that is still shown is fetched again only when the caller asked for
    // it.
    if (selected == view.cend()) {
        _startSelecting(view.first(), false);
    } else if (refreshActiveDetail) {
        _startSelecting(*selected, true);
    }
}

// A detail cached before the queue's drain numbered the order, or before it was
// settled, voided or refunded elsewhere, would show the order as it was.
void OrdersNotifier::_forgetOutdatedDetails(const QList<OrderSummary>& orders)
{
    for (const OrderSummary& order : orders) {
        const auto cached = _detailCache.find(order.uniqueKey());
        // An order keeps its key when it gets its number: a detail cached with order id 0 is
        // dropped once the list shows the same key with id 57. Only the id and the payment status
        // are compared, so other differences leave the cached detail in place.
        if (cached != _detailCache.end()
            && (cached->orderId != order.orderId || cached->paymentStatus != order.paymentStatus)) {
            _detailCache.erase(cached);
        }
    }
}

QCoro::Task<> OrdersNotifier::selectOrder(QString key, std::optional<QString> clientUuid, qint64 orderId,
                                          bool forceRefresh)
{
    // Taken even when the cache answers below, so that a slower fetch for an earlier selection can
    // no longer show its detail.
    const quint64 call = ++_selectCall;
    OrdersState next = state();
    next.selectedOrderKey = key;
    if (!forceRefresh && _detailCache.contains(key)) {
        next.selectedOrderDetail = _detailCache.value(key);
        next.isLoadingDetail = false;
        setState(std::move(next));
        co_return;
    }
    next.isLoadingDetail = true;
    setState(std::move(next));
    // Remembered per order, apart from _selectCall. If order A is fetched as call 5 and B is
    // selected as call 6, A's answer is still cached, because A's entry is 5, but it is not shown,
    // because 5 is not 6.
    _detailFetchOf.insert(key, call);

    // Without a client key from the caller, a key that is not a server row's is taken to be the
    // client key itself. A server row's key gives none, leaving the order id to find the order.
    const std::optional<QString> uuid =
        clientUuid ? clientUuid : (ServerRowKey::isServerRow(key) ? std::nullopt : std::optional<QString>(key));
    std::optional<OrderDetail> detail;
    std::exception_ptr failure;
    try {
        detail = co_await whileAlive(this, _orders.getOrderDetails(orderId, uuid));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // An older fetch of the same order never replaces a newer one in the cache.
    if (detail && _detailFetchOf.value(key) == call) {
        _detailCache.insert(key, *detail);
    }
    // The number alone is not enough: a view that becomes empty clears the selected key without
    // starting another selection, and a late detail must not reappear then.
    if (call != _selectCall || state().selectedOrderKey != key) {
        co_return;
    }
    OrdersState done = state();
    done.isLoadingDetail = false;
    if (detail) {
        done.selectedOrderDetail = std::move(detail);
    } else {
        done.errorMessage = QStringLiteral("Failed to load details for Order %1: %2").arg(key, failureText(failure));
    }
    setState(std::move(done));
}

void OrdersNotifier::_startSelecting(const OrderSummary& order, bool forceRefresh)
{
    // selectOrder takes its arguments by value, so the running task does not depend on the order
    // or the list it came from.
    runDetached(selectOrder(order.uniqueKey(), order.clientUuid, order.orderId, forceRefresh), source);
}

void OrdersNotifier::setStatusFilter(const QString& status)
{
    if (status == state().statusFilter) {
        return;
    }
    OrdersState next = state();
    next.statusFilter = status;
    _publishView(std::move(next));
}

void OrdersNotifier::setOrderTypeFilter(const std::optional<QString>& orderType)
{
    if (orderType == state().orderTypeFilter) {
        return;
    }
    OrdersState next = state();
    next.orderTypeFilter = orderType;
    _publishView(std::move(next));
}

void OrdersNotifier::setSearchQuery(const QString& query)
{
    if (query == state().searchQuery) {
        return;
    }
    OrdersState next = state();
    next.searchQuery = query;
    _publishView(std::move(next));
}

void OrdersNotifier::setSortBy(const QString& sortBy)
{
    if (sortBy == state().sortBy) {
        return;
    }
    OrdersState next = state();
    next.sortBy = sortBy;
    // Skips _publishView because sorting neither adds nor removes orders, so the selected one is
    // still in the view.
    next.orders = applyFilters(next.allOrders, next.statusFilter, next.orderTypeFilter, next.searchQuery, sortBy);
    setState(std::move(next));
}

void OrdersNotifier::setShiftScope(OrdersShiftScope scope)
{
    if (scope == state().shiftScope) {
        return;
    }
    OrdersState next = state();
    next.shiftScope = scope;
    // The scope must be in the state before the load starts, since _fetchData reads it from there.
    // A reload is needed because allOrders holds only the orders of the scope it was loaded for.
    setState(std::move(next));
    runDetached(loadOrders(), source);
}

// Publishes the filters with the view they give, then moves the selection.
void OrdersNotifier::_publishView(OrdersState next)
{
    // Starts from allOrders rather than the present view, so that loosening a filter brings back
    // the orders it had hidden.
    next.orders = applyFilters(next.allOrders, next.statusFilter, next.orderTypeFilter, next.searchQuery, next.sortBy);
    const QList<OrderSummary> view = next.orders;
    setState(std::move(next));
    _reselectAfterFilter(view);
}

void OrdersNotifier::_reselectAfterFilter(const QList<OrderSummary>& view)
{
    if (view.isEmpty()) {
        OrdersState next = state();
        next.selectedOrderKey.reset();
        next.selectedOrderDetail.reset();
        setState(std::move(next));
        return;
    }
    // A selection that passes the new filters is left alone, with its detail and without a fetch.
    const std::optional<QString> selectedKey = state().selectedOrderKey;
    const bool isStillShown = selectedKey && std::any_of(view.cbegin(), view.cend(), [&](const OrderSummary& order) {
                                  return order.uniqueKey() == *selectedKey;
                              });
    if (!isStillShown) {
        _startSelecting(view.first(), false);
    }
}

QCoro::Task<> OrdersNotifier::invalidateOrder(qint64 orderId)
{
    // An order with a client key is cached under that key rather than its server one.
    const QString serverKey = cacheKeyOf(orderId);
    QStringList forgotten{serverKey};
    for (auto cached = _detailCache.begin(); cached != _detailCache.end();) {
        // An id of 1 or more also matches the id inside the detail: for order 57 this drops an
        // entry stored under a client key whose orderId is 57. Lower ids match by key only, as
        // unnumbered orders may share them.
        if (cached.key() == serverKey || (orderId >= 1 && cached->orderId == orderId)) {
            forgotten.append(cached.key());
            cached = _detailCache.erase(cached);
        } else {
            ++cached;
        }
    }
    OrdersState next = state();
    next.isRefreshing = true;
    next.errorMessage.reset();
    // The server key is in the list even when nothing was cached under it, so a selected order is
    // fetched again in that case too.
    const bool isSelected = next.selectedOrderKey && forgotten.contains(*next.selectedOrderKey);
    setState(std::move(next));
    co_await _fetchData(isSelected);
}

QCoro::Task<bool> OrdersNotifier::voidOrder(OrderVoidPayload payload, std::optional<QString> key, QString number)
{
    // Worked out before the payload and the key are moved into the task below.
    const QString cacheKey = key && !key->isEmpty() ? *key : cacheKeyOf(payload.orderId);
    const QString failurePrefix = QStringLiteral("Void failed: ");
    co_return co_await _changeOrder(_voidAndClearTickets(std::move(payload), std::move(key), std::move(number)),
                                    cacheKey, failurePrefix);
}

// A ticket recalled from the order could otherwise still be settled or fired
// into it. Cleared as soon as the void is taken, before the lists reload.
QCoro::Task<> OrdersNotifier::_voidAndClearTickets(OrderVoidPayload payload, std::optional<QString> key, QString number)
{
    // Built first because the next line moves both the payload and the key away. If the void
    // fails, the await throws and the tickets stay as they are.
    const OrderKeys order{payload.orderId, key.value_or(QString())};
    co_await whileAlive(this, _orders.voidOrder(std::move(payload), std::move(key)));
    if (CartNotifier* tickets = _tickets()) {
        tickets->clearTicketsOf({order}, voidedTicketNotice(number));
    }
}

QCoro::Task<bool> OrdersNotifier::refundOrder(OrderRefundPayload payload, std::optional<QString> key)
{
    const QString cacheKey = key && !key->isEmpty() ? *key : cacheKeyOf(payload.orderId);
    const QString failurePrefix = QStringLiteral("Refund failed: ");
    // Unlike a void, a refund leaves the register's tickets alone.
    co_return co_await _changeOrder(withoutResult(_orders.refundOrder(std::move(payload), std::move(key))), cacheKey,
                                    failurePrefix);
}

QCoro::Task<bool> OrdersNotifier::_changeOrder(QCoro::Task<> change, QString cacheKey, QString failurePrefix)
{
    std::exception_ptr failure;
    try {
        co_await whileAlive(this, std::move(change));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        OrdersState failed = state();
        failed.errorMessage = failurePrefix + failureText(failure);
        setState(std::move(failed));
        co_return false;
    }
    // Dropped before the reload. The refresh is not debounced, so it runs even just after another
    // one, and it fetches the selected order's detail again. A failed reload ends in errorMessage
    // and the result is still true, because it tells only whether the change was taken.
    _detailCache.remove(cacheKey);
    co_await refreshOrders();
    co_return true;
}

QCoro::Task<std::optional<Json>> OrdersNotifier::provisionalBill(QString key, qint64 orderId)
{
    std::exception_ptr failure;
    try {
        // A numbered order's check comes from the repository's bill call. Otherwise the order is
        // looked up by its key, with 0 as the id, and the check is built here.
        if (orderId > 0) {
            co_return co_await whileAlive(this, _orders.provisionalBill(orderId));
        }
        const OrderDetail order = co_await whileAlive(this, _orders.getOrderDetails(0, key));
        co_return offlineGuestCheck(order);
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    OrdersState failed = state();
    failed.errorMessage = QStringLiteral("Guest check generation failed: ") + failureText(failure);
    setState(std::move(failed));
    co_return std::nullopt;
}

UnpaidOrdersCountNotifier::UnpaidOrdersCountNotifier(OrdersNotifier& orders, QObject* parent)
    : Notifier<int>(static_cast<int>(orders.state().unpaidOrders.size()), parent)
{
    // Counts the unpaid list as loaded, so the hub's filters and search do not affect the number.
    connect(&orders, &NotifierBase::changed, this,
            [this, &orders] { setState(static_cast<int>(orders.state().unpaidOrders.size())); });
}

// The shift is looked up at each load, never watched: reading it while the hub
// is built (its first load starts then) must not make the hub its dependant.
// Without a shift holder there is no shift to scope by.
const Provider<OrdersNotifier> ordersProvider{
    "ordersProvider", [](ProviderContainer& container) {
        // Both lambdas keep a reference to the container, which must therefore outlive the hub.
        OrdersNotifier::ActiveShiftReader activeShift = [&container]() -> std::optional<ShiftSummary> {
            const ShiftNotifier* shifts = container.find(shiftProvider);
            return shifts != nullptr ? shifts->state().activeShift : std::nullopt;
        };
        OrdersNotifier::TicketsResolver tickets = [&container] { return container.find(cartProvider); };
        return std::make_unique<OrdersNotifier>(container.read(orderRepositoryProvider), std::move(activeShift),
                                                std::move(tickets), container.read(clockProvider));
    }};

const Provider<UnpaidOrdersCountNotifier> unpaidOrdersCountProvider{
    "unpaidOrdersCountProvider", [](ProviderContainer& container) {
        return std::make_unique<UnpaidOrdersCountNotifier>(container.read(ordersProvider));
    }};
