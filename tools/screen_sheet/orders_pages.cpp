#include "orders_pages.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/config/terminal_config_service.h"
#include "core/controls/kestro_spinner.h"
#include "core/models/cart_item.h"
#include "core/models/create_order_payload.h"
#include "core/models/order_detail.h"
#include "core/models/order_void_payload.h"
#include "core/platform/connectivity_client.h"
#include "core/state/provider_container.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "engine/messenger.h"
#include "engine/platform_channels.h"
#include "pos/presentation/screens/auth/station_selector_sheet.h"
#include "pos/presentation/screens/orders/orders_screen.h"
#include "pos/presentation/screens/orders/refund_order_dialog.h"
#include "pos/presentation/screens/orders/void_order_dialog.h"
#include "pos/presentation/screens/register/outbox_activity_sheet.h"
#include "pos/presentation/screens/root/screen_entries.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/startup_objects.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/order_repository.h"
#include "pos/services/manager_authoriser.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>

namespace {

constexpr QSize narrowScreen(800, 900);

// The seed's one branch with its two registers.
Json seedBootstrap()
{
    return Json{{"success", true},
                {"data",
                 Json{{"available_locations",
                       Json::array({Json{{"id", 1},
                                         {"name", "Gulberg Branch"},
                                         {"terminals",
                                          Json::array({Json{{"id", 1}, {"name", "Front Counter"}, {"is_default", true}},
                                                       Json{{"id", 2}, {"name", "Patio Register"}}})}}})}}}};
}

// A back end that answers only the bootstrap. A void or a refund waits for an
// answer that never comes (the busy dialogs); every other call fails at once,
// so sales go to the outbox.
class SheetBackEnd : public ApiClient {
public:
    QCoro::Task<Json> send(ApiRequest request) override
    {
        if (request.path == QStringLiteral("/bootstrap")) {
            co_return seedBootstrap();
        }
        if (request.path.endsWith(QStringLiteral("/void")) || request.path.endsWith(QStringLiteral("/refund"))) {
            co_await _noAnswer.sleep(std::chrono::hours(1));
        }
        HttpFailure failure;
        failure.kind = HttpFailureKind::connectionFailed;
        throw ApiException::fromHttpError(failure);
    }

private:
    // A void's or a refund's wait ends with this back end (OwnerGone), never on its own.
    const SystemClock _noAnswer;
};

// The platform's reachability monitor, answering that no link is up, so nothing tries to drain the outbox.
class NoLink : public QObject {
public:
    explicit NoLink(Messenger& messenger)
    {
        messenger.setMethodCallHandler(PlatformChannels::connectivity, this, &NoLink::answer);
    }

    QCoro::Task<Json> answer(QString, Json) { co_return Json::array({"none"}); }
};

// A manager who approves at once.
class ApprovingManager : public ManagerAuthoriser {
public:
    QCoro::Task<bool> approve(QString, QString, double) override { co_return true; }
    QCoro::Task<std::optional<QString>> pinFor(QString, QString, double) override
    {
        co_return QStringLiteral("482913");
    }
    QCoro::Task<std::optional<ManagerAuthorizationResult>> authorise(QString, double) override
    {
        co_return std::nullopt;
    }
};

CartItem line(qint64 menuId, const char* name, double price, qint64 quantity)
{
    CartItem item;
    item.lineId = QStringLiteral("%1_17414966501234%2").arg(menuId).arg(quantity);
    item.menuId = menuId;
    item.name = QString::fromUtf8(name);
    item.price = price;
    item.quantity = quantity;
    return item;
}

// One terminal with an open shift and four sales made offline, one of them
// voided; kept until the sheet ends, since the screens drawn from it leave
// loads running.
class OrdersSheetSession : public QObject {
public:
    explicit OrdersSheetSession(QObject* owner)
        : QObject(owner)
        , _preferencesBackend(Json{{"pos_tenant_id", 12},
                                   {"pos_tenant_subdomain", "karahicorner"},
                                   {"pos_location_id", 1},
                                   {"pos_active_location_name", "Gulberg Branch"},
                                   {"pos_terminal_id", "1"},
                                   {"pos_active_terminal_name", "Front Counter"}})
    {
        QCoro::waitFor(_credentials.write(QStringLiteral("pos_device_token"), QStringLiteral("dvt_sheet")));
        _preferences = QCoro::waitFor(PreferencesStore::open(_preferencesBackend));
        _config = QCoro::waitFor(TerminalConfigService::create(*_preferences, _credentials));
        _sealer = QCoro::waitFor(PinSealer::fromCredentialStore(_credentials));
        StartupObjects{*_preferences, _credentials, *_config, *_sealer}.bindInto(_container);
        _container.overrideWithValue(apiClientProvider, static_cast<ApiClient&>(_api));
        _container.overrideWithValue(connectivityClientProvider, _connectivity);
        _container.overrideWith(managerAuthoriserEntry, [](ProviderContainer&) {
            return std::make_unique<ManagerAuthoriserEntry>(ManagerAuthoriserEntry{
                [](QWidget*) { return std::unique_ptr<ManagerAuthoriser>(std::make_unique<ApprovingManager>()); }});
        });
        _sellSeedOrders();
        QCoro::waitFor(orders().refreshOrders());
        _openDineInSale();
    }

    ProviderContainer& container() { return _container; }
    OrdersNotifier& orders() { return _container.read(ordersProvider); }

    OrderDetail detailOf(qint64 index)
    {
        const OrderSummary& order = orders().state().allOrders.at(index);
        return QCoro::waitFor(
            _container.read(orderRepositoryProvider).getOrderDetails(order.orderId, order.clientUuid));
    }

private:
    void _sellSeedOrders()
    {
        LocalShiftRepository& shifts = _container.read(localShiftRepositoryProvider);
        QCoro::waitFor(shifts.openShiftLocally(QStringLiteral("2025-03-09T09:00:00.000"),
                                               QStringLiteral("shift_uuid_1741510800000"), 7,
                                               QStringLiteral("Bilal Ahmed"), 5000));
        OrderRepository& repository = _container.read(orderRepositoryProvider);
        const struct {
            const char* key;
            const char* type;
            const char* tender;
            QList<CartItem> lines;
        } sales[] = {
            {"pos_1741500000000_1",
             "dinein",
             "cash",
             {line(101, "Chicken Karahi", 1200, 2), line(104, "Garlic Naan", 80, 4)}},
            {"pos_1741500000000_2", "collection", "card", {line(102, "Seekh Kebab Platter", 950, 1)}},
            {"pos_1741500000000_3", "delivery", "cash", {line(103, "Mutton Biryani", 650, 3)}},
            {"pos_1741500000000_4", "dinein", "cash", {line(105, "Mint Lassi", 250, 2)}},
        };
        for (const auto& sale : sales) {
            CreateOrderPayload payload;
            Json cart = Json::array();
            double total = 0;
            for (const CartItem& item : sale.lines) {
                cart.push_back(item.toJson());
                total += item.price * static_cast<double>(item.quantity);
            }
            payload.cart = cart;
            payload.orderType = QString::fromLatin1(sale.type);
            payload.paymentMethod = QString::fromLatin1(sale.tender);
            payload.amountTendered = total * 1.2;
            payload.clientUuid = QString::fromLatin1(sale.key);
            payload.staffId = 7;
            QCoro::waitFor(repository.submitOrder(payload));
        }
        OrderVoidPayload voiding;
        voiding.reasonNote = QStringLiteral("Duplicate Ticket");
        voiding.reasonCode = QStringLiteral("duplicate");
        voiding.globalRestock = true;
        voiding.pin = QStringLiteral("482913");
        const QString voidedKey = QStringLiteral("pos_1741500000000_4");
        const QString number = QCoro::waitFor(repository.getOrderDetails(0, voidedKey)).displayOrderNumber();
        QCoro::waitFor(orders().voidOrder(voiding, voidedKey, number));
    }

    // Every picture of the hub shows the dine-in sale of two lines open: in
    // the detail panel beside the list, or marked in the list.
    void _openDineInSale()
    {
        // A copy: selecting waits, and the state may be replaced meanwhile.
        const QList<OrderSummary> all = orders().state().allOrders;
        const auto sale = std::find_if(all.begin(), all.end(), [](const OrderSummary& order) {
            return order.clientUuid == QStringLiteral("pos_1741500000000_1");
        });
        if (sale != all.end()) {
            QCoro::waitFor(orders().selectOrder(sale->uniqueKey(), sale->clientUuid, sale->orderId));
        }
    }

    InMemoryPreferencesBackend _preferencesBackend;
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<PinSealer> _sealer;
    SheetBackEnd _api;
    Messenger _messenger;
    NoLink _link{_messenger};
    ConnectivityClient _connectivity{_messenger};
    ProviderContainer _container;
};

// The one terminal every orders picture is drawn from: made on the first
// picture, it keeps its database open until the sheet ends.
OrdersSheetSession* sessionOf(QObject* sessions)
{
    const QString name = QStringLiteral("ordersSheetSession");
    if (auto* session = sessions->findChild<OrdersSheetSession*>(name, Qt::FindDirectChildrenOnly)) {
        return session;
    }
    auto* session = new OrdersSheetSession(sessions);
    session->setObjectName(name);
    return session;
}

constexpr std::chrono::seconds settleWait{10};

// Whether something on the page still waits for the database worker or the
// back end: a spinner shows, or the queue sheet has no rows yet.
bool isWaiting(const QWidget& page)
{
    const QList<KestroSpinner*> spinners = page.findChildren<KestroSpinner*>();
    if (std::any_of(spinners.begin(), spinners.end(),
                    [&page](const KestroSpinner* spinner) { return spinner->isVisibleTo(&page); })) {
        return true;
    }
    const QWidget* loading = page.findChild<QWidget*>(QStringLiteral("outboxLoading"));
    return loading != nullptr && loading->isVisibleTo(&page);
}

// Turns the event loop until the page has what it loads, so every picture
// shows the same, however quick or slow the worker is.
void untilSettled(const QWidget& page)
{
    QDeadlineTimer deadline(settleWait);
    QCoreApplication::processEvents();
    while (isWaiting(page) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
}

std::unique_ptr<Navigator> hubOn(OrdersSheetSession* session, QSize size)
{
    auto navigator = std::make_unique<Navigator>();
    navigator->resize(size);
    navigator->push(new PageRoute(makeOrdersScreen(session->container())));
    untilSettled(*navigator);
    return navigator;
}

SheetPage hub(QObject* sessions, const char* name)
{
    return SheetPage{QString::fromLatin1(name), [sessions](const AppTheme&, QSize window) -> std::unique_ptr<QWidget> {
                         return hubOn(sessionOf(sessions), window);
                     }};
}

// The hub in a window narrower than a counter's.
SheetPage narrowHub(QObject* sessions, const char* name)
{
    return SheetPage{QString::fromLatin1(name),
                     [sessions](const AppTheme&, QSize) -> std::unique_ptr<QWidget> {
                         return hubOn(sessionOf(sessions), narrowScreen);
                     },
                     true};
}

// A dialog over the hub; `open` shows it over the hub's page and may press a
// button in it.
SheetPage overHub(QObject* sessions, const char* name,
                  void (*open)(OrdersSheetSession& session, QWidget* page, Navigator& navigator))
{
    return SheetPage{QString::fromLatin1(name),
                     [sessions, open](const AppTheme&, QSize window) -> std::unique_ptr<QWidget> {
                         auto* session = sessionOf(sessions);
                         auto navigator = hubOn(session, window);
                         open(*session, navigator->topRoute(), *navigator);
                         QCoreApplication::processEvents();
                         return navigator;
                     }};
}

const QString source = QStringLiteral("OrdersSheet");

// The dialog stays open while the picture is drawn; its end is not awaited.
QCoro::Task<> whileOpen(QCoro::Task<bool> dialog)
{
    co_await std::move(dialog);
}

// The order as the back end alone knows it, for a dialog pressed into its busy
// state: its void or refund goes to the back end, which never answers. (One
// stored here would be changed at once, for this picture and every later one.)
OrderDetail knownToBackEndOnly(OrderDetail order)
{
    order.orderId = 48213;
    order.clientUuid.reset();
    return order;
}

void openVoid(OrdersSheetSession& session, QWidget* page, Navigator& navigator, bool isBusy)
{
    ProviderContainer& container = session.container();
    const ManagerAuthoriserEntry& authoriser = container.read(managerAuthoriserEntry);
    OrderDetail order = session.detailOf(1);
    if (isBusy) {
        order = knownToBackEndOnly(std::move(order));
    }
    runDetached(whileOpen(VoidOrderDialog::show(page, std::move(order), session.orders(), authoriser.make,
                                                container.read(clockProvider))),
                source);
    QCoreApplication::processEvents();
    if (isBusy) {
        navigator.findChild<QAbstractButton*>(QStringLiteral("voidConfirmButton"))->click();
    }
}

RefundOrderDialog::Services refundServices(OrdersSheetSession& session)
{
    ProviderContainer& container = session.container();
    return RefundOrderDialog::Services{container.read(ordersProvider),
                                       container.read(orderRepositoryProvider),
                                       container.read(printerOrderDispatcherProvider),
                                       container.read(posSettingsProvider),
                                       container.read(clockProvider),
                                       container.read(managerAuthoriserEntry).make};
}

OrderItemDetail soldLine(qint64 menuId, const char* name, double price)
{
    OrderItemDetail line;
    line.id = menuId;
    line.orderMenuId = menuId + 5000;
    line.name = QString::fromUtf8(name);
    line.baseName = line.name;
    line.price = price;
    return line;
}

// A takeaway with 10 % off and 16 % tax on the rest (1550 less 155, plus
// 223.20), as the back end alone knows it: a refund of the lemonade shows the
// discount's share in its caption.
OrderDetail discountedSale()
{
    OrderDetail order;
    order.orderId = 48214;
    order.orderType = QStringLiteral("collection");
    order.paymentStatus = QStringLiteral("paid");
    order.total = 1618.2;
    order.amountPaid = 1618.2;
    order.cart = {soldLine(106, "Mint Lemonade", 350), soldLine(101, "Chicken Karahi", 1200)};
    order.totals = {Json{{"title", "Subtotal"}, {"code", "subtotal"}, {"value", 1550}},
                    Json{{"title", "Coupon (SAVE10)"}, {"code", "coupon"}, {"value", -155}},
                    Json{{"title", "Sales Tax (16%)"}, {"code", "tax"}, {"value", 223.2}},
                    Json{{"title", "Total"}, {"code", "total"}, {"value", 1618.2}}};
    return order;
}

// The dialog for `order` with a unit of its first line chosen; `isBusy`
// presses confirm too.
void openRefund(OrdersSheetSession& session, QWidget* page, Navigator& navigator, OrderDetail order, bool isBusy)
{
    runDetached(whileOpen(RefundOrderDialog::show(page, std::move(order), refundServices(session))), source);
    QCoreApplication::processEvents();
    navigator.findChild<QAbstractButton*>(QStringLiteral("refundPlus_0"))->click();
    if (isBusy) {
        navigator.findChild<QAbstractButton*>(QStringLiteral("refundConfirmButton"))->click();
    }
}

} // namespace

namespace SheetPages {

QList<SheetPage> orders(QObject& sessions)
{
    QObject* owner = &sessions;
    return {
        hub(owner, "orders_hub_wide"),
        narrowHub(owner, "orders_hub_narrow"),
        overHub(owner, "void_order_dialog",
                [](OrdersSheetSession& session, QWidget* page, Navigator& navigator) {
                    openVoid(session, page, navigator, false);
                }),
        overHub(owner, "void_order_dialog_busy",
                [](OrdersSheetSession& session, QWidget* page, Navigator& navigator) {
                    openVoid(session, page, navigator, true);
                }),
        overHub(owner, "refund_order_dialog",
                [](OrdersSheetSession& session, QWidget* page, Navigator& navigator) {
                    openRefund(session, page, navigator, session.detailOf(2), false);
                }),
        overHub(owner, "refund_order_dialog_busy",
                [](OrdersSheetSession& session, QWidget* page, Navigator& navigator) {
                    openRefund(session, page, navigator, knownToBackEndOnly(session.detailOf(2)), true);
                }),
        overHub(owner, "refund_order_dialog_discounted",
                [](OrdersSheetSession& session, QWidget* page, Navigator& navigator) {
                    openRefund(session, page, navigator, discountedSale(), false);
                }),
        overHub(owner, "outbox_activity_sheet",
                [](OrdersSheetSession& session, QWidget* page, Navigator& navigator) {
                    runDetached(outboxActivitySheetEntryFor(session.container()).show(page), source);
                    untilSettled(navigator);
                }),
        overHub(owner, "station_selector_sheet",
                [](OrdersSheetSession& session, QWidget* page, Navigator&) {
                    runDetached(stationSelectorSheetEntryFor(session.container()).show(page), source);
                }),
    };
}

} // namespace SheetPages
