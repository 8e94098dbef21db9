#pragma once

#include "core/models/order_detail.h"
#include "core/models/order_refund_payload.h"
#include "core/models/order_summary.h"
#include "core/models/order_void_payload.h"
#include "core/models/shift_summary.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class CartNotifier;
class Clock;
class OrderRepository;
struct OrderLists;

enum class OrdersShiftScope { currentShift, allToday };

struct OrdersState {
    QList<OrderSummary> orders;    // allOrders filtered and sorted: what the hub shows
    QList<OrderSummary> allOrders; // every order of the scope, as loaded
    QList<OrderSummary> unpaidOrders;
    QList<OrderSummary> recentPaidOrders;
    QString statusFilter = QStringLiteral("all"); // "all", "unpaid", "paid" or "voided"
    std::optional<QString> orderTypeFilter;       // none or "all": every type
    OrdersShiftScope shiftScope = OrdersShiftScope::currentShift;
    QString searchQuery;                       // as typed
    QString sortBy = QStringLiteral("newest"); // "newest", "oldest", "amount_high" or "amount_low"
    bool isLoading = false;                    // a full load runs
    bool isRefreshing = false;                 // a reload runs
    std::optional<QString> errorMessage;
    std::optional<QString> selectedOrderKey; // OrderSummary::uniqueKey of the selection
    std::optional<OrderDetail> selectedOrderDetail;
    bool isLoadingDetail = false;

    bool operator==(const OrdersState&) const = default;
};

// The orders hub: the orders of the current shift (or all of them) filtered by
// payment status, order type and a search text and sorted, one selected order
// whose detail is loaded on demand and cached, and the hub's void, refund and
// guest-check operations. The shift is read at each load, not watched: those
// who change orders or shifts ask it to reload.
//
// Loads and selections may overlap. A list applies only if no later load has
// started since; a detail is always cached but shown only while its order is
// still the latest selection.
class OrdersNotifier : public Notifier<OrdersState> {
public:
    // The open shift at the moment of a load; none when there is none.
    using ActiveShiftReader = std::function<std::optional<ShiftSummary>()>;
    // The register's tickets, looked up when an order is voided; null when
    // none live.
    using TicketsResolver = std::function<CartNotifier*()>;

    static constexpr std::chrono::milliseconds refreshDebounce{1500};

    // The repository and the clock must outlive the notifier. Starts loadOrders.
    OrdersNotifier(OrderRepository& orders, ActiveShiftReader activeShift, TicketsResolver tickets, const Clock& clock,
                   QObject* parent = nullptr);

    QCoro::Task<> loadOrders();
    // Reloads keeping the lists on screen. With `debounce`, a reload started
    // less than 1.5 s before makes this one do nothing.
    QCoro::Task<> refreshOrders(bool debounce = false);
    QCoro::Task<> selectOrder(QString key, std::optional<QString> clientUuid, qint64 orderId,
                              bool forceRefresh = false);

    void setStatusFilter(const QString& status);
    void setOrderTypeFilter(const std::optional<QString>& orderType);
    void setSearchQuery(const QString& query);
    void setSortBy(const QString& sortBy);
    void setShiftScope(OrdersShiftScope scope);

    // Drops one order's cached detail and reloads.
    QCoro::Task<> invalidateOrder(qint64 orderId);
    // True once the repository took the void or refund (sent or queued).
    // Once voided, the order is cleared from the register's tickets, and the
    // register is told under `number`, the order's display number ("#1002").
    QCoro::Task<bool> voidOrder(OrderVoidPayload payload, std::optional<QString> key, QString number);
    QCoro::Task<bool> refundOrder(OrderRefundPayload payload, std::optional<QString> key = std::nullopt);
    // The back end's guest check of a numbered order, else one built from the
    // local order; none on failure.
    QCoro::Task<std::optional<Json>> provisionalBill(QString key, qint64 orderId);

    // What the register is told when a void cleared the ticket of the order
    // numbered `number`.
    static QString voidedTicketNotice(const QString& number);

    // The hub's view of `orders`: filtered by status, type and search, then sorted.
    static QList<OrderSummary> applyFilters(QList<OrderSummary> orders, const QString& status,
                                            const std::optional<QString>& orderType, const QString& search,
                                            const QString& sortBy);

private:
    QCoro::Task<> _fetchData(bool refreshActiveDetail = false);
    void _applyLoaded(const OrderLists& lists, bool refreshActiveDetail);
    void _forgetOutdatedDetails(const QList<OrderSummary>& orders);
    void _publishView(OrdersState next);
    void _reselectAfterFilter(const QList<OrderSummary>& view);
    void _startSelecting(const OrderSummary& order, bool forceRefresh);
    // Awaits a void or refund; on success drops the order's cached detail and reloads.
    QCoro::Task<bool> _changeOrder(QCoro::Task<> change, QString cacheKey, QString failurePrefix);
    QCoro::Task<> _voidAndClearTickets(OrderVoidPayload payload, std::optional<QString> key, QString number);

    OrderRepository& _orders;
    ActiveShiftReader _activeShift;
    TicketsResolver _tickets;
    const Clock& _clock;
    QHash<QString, OrderDetail> _detailCache; // by order key; never trimmed
    QHash<QString, quint64> _detailFetchOf;   // the latest selection that fetched each order's detail
    std::optional<QDateTime> _lastRefreshAt;
    quint64 _loadCall = 0;
    quint64 _selectCall = 0;
};

// A small holder following the hub: the number of its unpaid orders.
class UnpaidOrdersCountNotifier : public Notifier<int> {
public:
    // `orders` must outlive the notifier or end the subscription by dying.
    explicit UnpaidOrdersCountNotifier(OrdersNotifier& orders, QObject* parent = nullptr);
};

// Rebuilt (with a new hub) when orderRepositoryProvider is rebuilt.
extern const Provider<OrdersNotifier> ordersProvider;
extern const Provider<UnpaidOrdersCountNotifier> unpaidOrdersCountProvider;
