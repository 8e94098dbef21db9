/*
 * Builds the surroundings the order tests run in: settings, staff, the hub, a printer topology
 * aimed at the capture printer, and an open shift that the back end knows as 41. The constructor
 * works in a fixed order, because reading a provider can build it and start loads of its own.
 * Afterwards tests sell through the order repository, read the effects back from the local tables,
 * and hand the scripted manager to the code they test.
 */
#include "pos/presentation/screens/orders/orders_fixture.h"

#include "core/models/cart_item.h"
#include "core/models/create_order_payload.h"
#include "core/storage/local_database_service.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/order_repository.h"
#include "support/await.h"
#include "support/database_drain.h"
#include "support/wait_until.h"

namespace test {

namespace {

// The printer's id 11 comes back as cashier_printer_id, and that match makes it this terminal's
// cashier printer. The address is the local machine, so with the capture printer's port a print
// ends up in the test.
Json cashierPrinterTopology(quint16 port)
{
    const Json printer{{"id", 11},
                       {"server_id", 11},
                       {"name", "Counter"},
                       {"transport", "network"},
                       {"ip_address", "127.0.0.1"},
                       {"port", port},
                       {"paper_width_cols", 48}};
    return Json{{"success", true},
                {"data",
                 Json{{"available_printers", Json::array({printer})},
                      {"prep_stations", Json::array()},
                      {"terminal_config", Json{{"cashier_printer_id", 11}, {"kitchen_routing_mode", "single"}}}}}};
}

// A constructor can't be a coroutine, so the co_await sits in this task, which the fixture runs
// with await. The topology is held by reference and has to outlive the task.
QCoro::Task<> firstTopologyLoad(PrinterTopologyNotifier& topology)
{
    co_await topology.firstLoad();
}

} // namespace

OrdersFixture::OrdersFixture()
{
    _manager.answerPastTheScript(managerPin);
    // The settings follow the sign-in state, whose first loads run on the
    // database: they end here, so none outlives a short test.
    read(posSettingsProvider);
    await(read(authProvider).loadStaff());
    await(read(localDatabaseServiceProvider).run(read(localDatabaseServiceProvider), [](Db&) { return true; }));
    loadedHub();
    // The reply has to be in place before the topology is read below. The port is known by now, as
    // _cashierPrinter is initialised before the constructor's body runs.
    _backend.setReply(QStringLiteral("GET"), QStringLiteral("/printers/topology"),
                      {200, cashierPrinterTopology(_cashierPrinter->port())});
    // Building the topology starts its first load; prints wait for it.
    await(firstTopologyLoad(read(printerTopologyProvider)));
    // The seed's shift 41, numbered by the back end, so sales go straight to it.
    LocalShiftRepository& shifts = read(localShiftRepositoryProvider);
    // The key that opens the shift also finds it again to attach the id 41, so both calls need the
    // same key, in this order.
    const QString shiftKey = QStringLiteral("shift_uuid_1741510800000");
    await(shifts.openShiftLocally(QStringLiteral("2025-03-09T09:00:00.000"), shiftKey, 7, QStringLiteral("Bilal Ahmed"),
                                  5000));
    await(shifts.reconcileServerShiftId(shiftKey, 41));
}

CheckoutResult OrdersFixture::sell(const QString& clientUuid, qint64 plates, const QString& tender,
                                   std::optional<Json> coupon)
{
    CartItem karahi;
    karahi.lineId = QStringLiteral("101_1741496650123456");
    karahi.menuId = 101;
    karahi.name = QStringLiteral("Chicken Karahi");
    karahi.price = 1200;
    karahi.quantity = plates;
    CreateOrderPayload sale;
    sale.cart = Json::array({karahi.toJson()});
    sale.orderType = QStringLiteral("dinein");
    sale.paymentMethod = tender;
    // Cash tenders the menu price of the plates, 2400 for 2 of them; another tender such as
    // "paylater" hands over 0.
    sale.amountTendered = tender == QStringLiteral("cash") ? 1200.0 * static_cast<double>(plates) : 0;
    sale.clientUuid = clientUuid;
    sale.staffId = 7;
    sale.coupon = std::move(coupon);
    return await(read(orderRepositoryProvider).submitOrder(sale));
}

OrderDetail OrdersFixture::detailOf(const CheckoutResult& sold)
{
    return await(read(orderRepositoryProvider).getOrderDetails(sold.orderId, sold.clientUuid));
}

OrdersNotifier& OrdersFixture::loadedHub()
{
    OrdersNotifier& hub = read(ordersProvider);
    waitUntil(&hub, &NotifierBase::changed, [&hub] {
        const OrdersState& state = hub.state();
        return !state.isLoading && !state.isRefreshing && !state.isLoadingDetail;
    });
    return hub;
}

double OrdersFixture::drawer()
{
    // With no open shift the lookups fall back to empty values and the result is 0.
    return rows(QStringLiteral("SELECT current_cash FROM local_shifts WHERE status = 'open' ORDER BY id DESC LIMIT 1"))
        .value(0)
        .value(QStringLiteral("current_cash"))
        .toDouble();
}

qsizetype OrdersFixture::outboxRows(const QString& actionType)
{
    return rows(QStringLiteral("SELECT id FROM pos_outbox WHERE action_type = ? AND status != 'canceled'"),
                {actionType})
        .size();
}

std::function<std::unique_ptr<ManagerAuthoriser>()> OrdersFixture::authoriser()
{
    // Each call makes a fresh copy of the scripted manager. Tests still read the questions asked
    // from _manager itself, so the copies have to share its record.
    return [manager = _manager] { return std::make_unique<ScriptedAuthoriser>(manager); };
}

} // namespace test

namespace test {

void OrdersFixture::drainDatabase()
{
    drainDatabaseJobs(read(localDatabaseServiceProvider));
}

void OrdersFixture::keepClockRunning()
{
    // Every 5 ms of real time moves the manual clock on by 50 ms. A second call would connect the
    // timer again and double that step.
    QObject::connect(&_clockRunner, &QTimer::timeout, &_clockRunner, [this] { _clock.advanceMs(50); });
    _clockRunner.start(5);
}

} // namespace test
