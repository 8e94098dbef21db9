// The order repository's two hot paths: a sale stored while the back end
// cannot be reached, and the orders hub's list of a busy shift; and the hub
// itself over that list: its reload and a search typed into it.
#include "core/api/network_api_client.h"
#include "core/config/terminal_config_service.h"
#include "core/state/notifier.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "core/utils/clock.h"
#include "dev_backend/backend_server.h"
#include "pos/providers/orders_notifier.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/order_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "support/await.h"
#include "support/loopback.h"
#include "support/sample_report.h"
#include "support/scratch_folder.h"

#include <QElapsedTimer>
#include <QHostAddress>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int storedOrders = 10'000;
constexpr int shiftOrders = 500;
constexpr qint64 serverShiftId = 41;
const QString shiftStart = QStringLiteral("2025-03-09T08:00:00.000");

Json ticketLines()
{
    Json lines = Json::array();
    for (int line = 0; line < 3; ++line) {
        lines.push_back({{"line_id", "line-" + std::to_string(line)},
                         {"menu_id", 100 + line},
                         {"id", 100 + line},
                         {"name", "Chicken Karahi"},
                         {"price", 1450.0},
                         {"quantity", 2},
                         {"is_fired", true},
                         {"order_batch_id", 1},
                         {"batch_number", 1},
                         {"is_custom", false},
                         {"selected_options", Json::array()}});
    }
    return lines;
}

// Order `number`: the last `shiftOrders` belong to the open shift, the rest to
// earlier days; one in twenty is still unpaid.
LocalOrderModel storedOrder(int number)
{
    const bool isInShift = number >= storedOrders - shiftOrders;
    LocalOrderModel order;
    order.clientUuid = QStringLiteral("ord_1741000000000_%1").arg(number);
    order.serverOrderId = 1001 + number;
    order.dailySeq = 101 + number % 300;
    order.displayOrderId = QStringLiteral("#%1").arg(*order.serverOrderId);
    order.orderType = QStringLiteral("dinein");
    const bool isUnpaid = number % 20 == 0;
    order.orderStatus = isUnpaid ? QStringLiteral("in_kitchen") : QStringLiteral("completed");
    order.paymentStatus = isUnpaid ? QStringLiteral("unpaid") : QStringLiteral("paid");
    order.customerName = QStringLiteral("Walk-In");
    order.subtotal = 8700;
    order.taxAmount = 1392;
    order.totalAmount = 10092;
    order.amountTendered = 10092;
    order.itemsJson = QString::fromStdString(ticketLines().dump());
    order.paymentsJson = QStringLiteral("[]");
    const QDateTime created = isInShift ? QDateTime(QDate(2025, 3, 9), QTime(8, 0)).addSecs(number % shiftOrders * 60)
                                        : QDateTime(QDate(2025, 1, 1), QTime(9, 0)).addSecs(number * 300);
    order.createdAt = created.toString(Qt::ISODateWithMs);
    order.updatedAt = order.createdAt;
    order.syncStatus = QStringLiteral("synced");
    order.shiftId = isInShift ? serverShiftId : 40;
    return order;
}

void insertOrders(LocalDatabaseService& database)
{
    std::vector<SqlRow> rows;
    for (int number = 0; number < storedOrders; ++number) {
        rows.push_back(storedOrder(number).toMap());
    }
    test::await(database.run([rows](Db& db) {
        db.transaction([&] {
            for (const SqlRow& row : rows) {
                const QStringList columns = row.keys();
                QStringList marks;
                marks.fill(QStringLiteral("?"), columns.size());
                db.exec(QStringLiteral("INSERT INTO local_orders (%1) VALUES (%2)")
                            .arg(columns.join(u','), marks.join(u',')),
                        row.values());
            }
        });
    }));
}

// One terminal with 10,000 stored orders and an open shift numbered 41.
class Register {
public:
    Register()
    {
        _preferences = test::await(PreferencesStore::open(_preferencesBackend));
        _config = test::await(TerminalConfigService::create(*_preferences, _credentials));
        _sealer = test::await(PinSealer::fromCredentialStore(_credentials));
        _localOrders = std::make_unique<LocalOrderRepository>(_database, *_sealer, _clock);
        _shifts = std::make_unique<LocalShiftRepository>(_database, *_sealer, _clock);
        _api = std::make_unique<NetworkApiClient>(*_config);
        _orders = std::make_unique<OrderRepository>(*_api, *_config, *_localOrders, *_shifts, _customers, _settings,
                                                    _outbox, *_sealer, _clock);
        test::await(_settings.cacheBootstrap(Json{{"tax", {{"is_tax_enabled", true}, {"cash_tax_rate", 16}}}}));
        test::await(_shifts->openShiftLocally(shiftStart, QStringLiteral("shift_uuid_1741500000000"), 7,
                                              QStringLiteral("Bilal Ahmed"), 5000));
        test::await(_shifts->reconcileServerShiftId(QStringLiteral("shift_uuid_1741500000000"), serverShiftId));
        insertOrders(_database);
        pointAt(test::closedPort());
    }

    void pointAt(quint16 port)
    {
        test::await(_preferences->setString(QStringLiteral("pos_server_url"), test::loopbackApiUrl(port)));
    }

    OrderRepository& orders() { return *_orders; }

private:
    bench::ScratchFolder _folder;
    LocalDatabaseService _database;
    SystemClock _clock;
    InMemoryPreferencesBackend _preferencesBackend{Json{{"pos_location_id", 1}, {"pos_terminal_id", "1"}}};
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<PinSealer> _sealer;
    std::unique_ptr<LocalOrderRepository> _localOrders;
    std::unique_ptr<LocalShiftRepository> _shifts;
    LocalCustomerRepository _customers{_database, _clock};
    LocalSettingsRepository _settings{_database};
    OutboxRepository _outbox{_database};
    std::unique_ptr<NetworkApiClient> _api;
    std::unique_ptr<OrderRepository> _orders;
};

CreateOrderPayload cashSale(int number)
{
    CreateOrderPayload sale;
    sale.cart = ticketLines();
    sale.orderType = QStringLiteral("counter");
    sale.paymentMethod = QStringLiteral("cash");
    sale.amountTendered = 11000;
    sale.customer = Json::object();
    sale.clientUuid = QStringLiteral("pos_1741496700000_%1").arg(number);
    sale.staffId = 7;
    return sale;
}

// A cash sale while the back end refuses connections: priced, stored with its
// outbox row, added to the drawer, one refused call, the offline result.
void BM_SubmitOrderOffline(benchmark::State& loop)
{
    Register terminal;
    int number = 0;
    // Each call is timed on its own so the median is the median of calls.
    std::vector<qint64> samples;
    for (auto _ : loop) {
        QElapsedTimer timer;
        timer.start();
        const CheckoutResult result = test::await(terminal.orders().submitOrder(cashSale(number++)));
        samples.push_back(timer.nsecsElapsed());
        benchmark::DoNotOptimize(result);
        if (!result.isOffline) {
            loop.SkipWithError("the sale was not stored offline");
        }
    }
    bench::reportSamples(loop, std::move(samples), benchmark::kMillisecond);
}

// Times each read of the open shift's orders list on its own.
void timeShiftOrderLists(benchmark::State& loop, Register& terminal)
{
    std::vector<qint64> samples;
    for (auto _ : loop) {
        QElapsedTimer timer;
        timer.start();
        const OrderLists lists = test::await(terminal.orders().getOrders(shiftStart, serverShiftId));
        samples.push_back(timer.nsecsElapsed());
        benchmark::DoNotOptimize(lists);
    }
    bench::reportSamples(loop, std::move(samples), benchmark::kMillisecond);
}

// The orders hub's list of the open shift (500 orders) with the back end out
// of reach: one refused call, then the local list.
void BM_GetShiftOrdersOffline(benchmark::State& loop)
{
    Register terminal;
    timeShiftOrderLists(loop, terminal);
}

// The same list with the development back end answering on loopback.
void BM_GetShiftOrdersWithBackEnd(benchmark::State& loop)
{
    Register terminal;
    dev_backend::BackendServer backend;
    terminal.pointAt(backend.listenOnLoopback(QHostAddress(QHostAddress::LocalHost)));
    timeShiftOrderLists(loop, terminal);
}

// The hub's reload of the open shift's orders (500) with the back end out of
// reach: the shift read, one refused call, the local list, the view.
void BM_RefreshOrdersOffline(benchmark::State& loop)
{
    Register terminal;
    const SystemClock clock;
    ShiftSummary shift;
    shift.id = serverShiftId;
    shift.serverShiftId = serverShiftId;
    shift.openedAt = shiftStart;
    OrdersNotifier hub(
        terminal.orders(), [shift] { return std::optional<ShiftSummary>(shift); }, clock);
    test::await(hub.loadOrders());
    std::vector<qint64> samples;
    for (auto _ : loop) {
        QElapsedTimer timer;
        timer.start();
        test::await(hub.refreshOrders());
        samples.push_back(timer.nsecsElapsed());
        if (hub.state().allOrders.isEmpty()) {
            loop.SkipWithError("the reload listed nothing");
        }
    }
    bench::reportSamples(loop, std::move(samples), benchmark::kMillisecond);
}

// Publishes a view as the hub does.
class PublishedView : public Notifier<OrdersState> {
public:
    void publish(OrdersState next) { setState(std::move(next)); }
};

// A search typed into a hub of 1,000 orders (ten times what the local store
// lists for one load): filtered, sorted and published.
void BM_HubSearchChange(benchmark::State& loop)
{
    OrdersState state;
    for (int number = 0; number < 1000; ++number) {
        state.allOrders.append(storedOrder(number).toOrderSummary());
    }
    PublishedView view;
    view.publish(std::move(state));
    const QStringList queries{QStringLiteral("10"), QStringLiteral(" #12")};
    int typed = 0;
    std::vector<qint64> samples;
    for (auto _ : loop) {
        QElapsedTimer timer;
        timer.start();
        OrdersState next = view.state();
        next.searchQuery = queries.at(typed++ % queries.size());
        next.orders = OrdersNotifier::applyFilters(next.allOrders, next.statusFilter, next.orderTypeFilter,
                                                   next.searchQuery, next.sortBy);
        view.publish(std::move(next));
        samples.push_back(timer.nsecsElapsed());
    }
    bench::reportSamples(loop, std::move(samples), benchmark::kMicrosecond);
}

BENCHMARK(BM_SubmitOrderOffline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(500);
BENCHMARK(BM_GetShiftOrdersOffline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_GetShiftOrdersWithBackEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_RefreshOrdersOffline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_HubSearchChange)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500);

} // namespace
