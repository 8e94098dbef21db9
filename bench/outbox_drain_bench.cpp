// The outbox drain after a long outage: 1,000 orders queued offline go to the
// back end on loopback, pass after pass, while the event loop must stay free.
#include "core/api/network_api_client.h"
#include "core/config/terminal_config_service.h"
#include "core/platform/connectivity_client.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "core/utils/clock.h"
#include "dev_backend/backend_server.h"
#include "engine/messenger.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_sync_service.h"
#include "support/await.h"
#include "support/sample_report.h"
#include "support/scratch_folder.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int queuedOrders = 1000;
constexpr int mostPasses = 10;

// A cash sale of three lines, as checkout queues it offline.
Json salePayload(const QString& clientUuid)
{
    Json lines = Json::array();
    for (int line = 0; line < 3; ++line) {
        lines.push_back({{"line_id", "line-" + std::to_string(line)},
                         {"menu_id", 101 + line},
                         {"id", 101 + line},
                         {"name", "Chicken Karahi"},
                         {"price", 1450.0},
                         {"quantity", 2},
                         {"comment", nullptr},
                         {"is_fired", false},
                         {"order_batch_id", nullptr},
                         {"batch_number", nullptr},
                         {"is_custom", false},
                         {"selected_options", Json::array()}});
    }
    return {{"cart", lines},
            {"order_type", "counter"},
            {"payment_method", "cash"},
            {"payments", Json::array({{{"method", "cash"}, {"amount", 10'000.0}}})},
            {"customer", {{"staff_id", 7}}},
            {"client_uuid", clientUuid.toStdString()},
            {"staff_id", 7},
            {"total_amount", 10'092.0},
            {"order_total", 10'092.0}};
}

// The back end on loopback in a thread of its own, as it would be in a process
// of its own: its work does not count as the register's.
class BackendThread {
public:
    BackendThread()
    {
        _context.moveToThread(&_thread);
        _thread.start();
        QMetaObject::invokeMethod(
            &_context,
            [this] {
                _server = std::make_unique<dev_backend::BackendServer>();
                _server->listenOnLoopback(QHostAddress::LocalHost);
            },
            Qt::BlockingQueuedConnection);
    }

    ~BackendThread()
    {
        QMetaObject::invokeMethod(
            &_context, [this] { _server.reset(); }, Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }

    QString apiBaseUrl() const
    {
        QString url;
        QMetaObject::invokeMethod(
            &_context, [this, &url] { url = _server->apiBaseUrl(); }, Qt::BlockingQueuedConnection);
        return url;
    }

    qsizetype requestCount(const QString& method, const QString& path) const
    {
        qsizetype count = 0;
        QMetaObject::invokeMethod(
            &_context, [&] { count = _server->requestsTo(method, path).size(); }, Qt::BlockingQueuedConnection);
        return count;
    }

private:
    QThread _thread;
    mutable QObject _context;
    std::unique_ptr<dev_backend::BackendServer> _server;
};

// The register with `queuedOrders` sales in its outbox, and the back end on
// loopback. No reachability monitor answers, so only the passes the benchmark
// starts run.
struct DrainFixture {
    DrainFixture()
    {
        preferences = test::await(PreferencesStore::open(preferencesBackend));
        config = test::await(TerminalConfigService::create(*preferences, credentials));
        test::await(preferences->setString(QStringLiteral("pos_server_url"), backend.apiBaseUrl()));
        sealer = test::await(PinSealer::fromCredentialStore(credentials));
        localOrders = std::make_unique<LocalOrderRepository>(database, *sealer, clock);
        localShifts = std::make_unique<LocalShiftRepository>(database, *sealer, clock);
        api = std::make_unique<NetworkApiClient>(*config);
        for (int number = 0; number < queuedOrders; ++number) {
            LocalOrderModel order;
            order.clientUuid = QStringLiteral("pos_1741500000000_%1").arg(number);
            order.paymentStatus = QStringLiteral("paid");
            order.orderStatus = QStringLiteral("completed");
            order.createdAt = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
            order.updatedAt = order.createdAt;
            const Json payload = salePayload(order.clientUuid);
            order.itemsJson = QString::fromStdString(payload.at("cart").dump());
            test::await(localOrders->saveOrder(order, payload));
        }
        service = std::make_unique<OutboxSyncService>(outbox, *api, *localOrders, *localShifts, localCustomers, *sealer,
                                                      connectivity, clock);
        test::await(service->refreshCounts());
        if (service->state().pendingCount != queuedOrders) {
            throw std::runtime_error("the orders were not queued");
        }
    }

    bench::ScratchFolder folder;
    BackendThread backend;
    LocalDatabaseService database;
    SystemClock clock;
    InMemoryPreferencesBackend preferencesBackend{Json{{"pos_location_id", 1}}};
    InMemoryCredentialStore credentials;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<TerminalConfigService> config;
    std::unique_ptr<PinSealer> sealer;
    OutboxRepository outbox{database};
    std::unique_ptr<LocalOrderRepository> localOrders;
    std::unique_ptr<LocalShiftRepository> localShifts;
    LocalCustomerRepository localCustomers{database, clock};
    std::unique_ptr<NetworkApiClient> api;
    Messenger messenger;
    ConnectivityClient monitor{messenger};
    ConnectivityStatusNotifier connectivity{monitor};
    std::unique_ptr<OutboxSyncService> service;
};

// The longest time between two turns of the event loop while it lives: a
// 1 ms timer notes how late each of its ticks comes.
class LoopGapMeter {
public:
    LoopGapMeter()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] {
            _longestGapNs = std::max(_longestGapNs, _sinceTick.nsecsElapsed());
            _sinceTick.restart();
        });
        _sinceTick.start();
        _timer.start();
    }

    double longestGapMs() const
    {
        return static_cast<double>(std::max(_longestGapNs, _sinceTick.nsecsElapsed())) / 1e6;
    }

private:
    QTimer _timer;
    QElapsedTimer _sinceTick;
    qint64 _longestGapNs = 0;
};

// Passes of at most 200 rows each until nothing waits.
void BM_DrainThousandOfflineOrders(benchmark::State& state)
{
    std::vector<qint64> samples;
    double longestGapMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<DrainFixture>();
        state.ResumeTiming();

        LoopGapMeter meter;
        QElapsedTimer elapsed;
        elapsed.start();
        for (int pass = 0; pass < mostPasses && fixture->service->state().pendingCount > 0; ++pass) {
            test::await(fixture->service->syncPendingOutbox());
        }
        const qint64 drainNs = elapsed.nsecsElapsed();
        longestGapMs = std::max(longestGapMs, meter.longestGapMs());
        state.SetIterationTime(static_cast<double>(drainNs) / 1e9);
        samples.push_back(drainNs);
        if (fixture->service->state().pendingCount != 0
            || fixture->backend.requestCount(QStringLiteral("POST"), QStringLiteral("/orders/sync")) == 0) {
            state.SkipWithError("the queue did not drain");
        }

        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
    bench::reportSamples(state, std::move(samples), benchmark::kSecond);
    state.counters["longest_loop_gap_ms"] = longestGapMs;
    state.counters["orders"] = queuedOrders;
}
BENCHMARK(BM_DrainThousandOfflineOrders)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
