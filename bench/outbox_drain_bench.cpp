// The outbox drain after a long outage: 1,000 orders queued offline go to the
// back end on loopback, pass after pass, while the event loop must stay free;
// beside it, the floor: the same orders posted in batches of 200 to a server
// that only answers.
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
#include "dev_backend/quick_ack_tcp_server.h"
#include "engine/messenger.h"
#include "engine/platform_channels.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_sync_service.h"
#include "support/await.h"
#include "support/loop_gap_meter.h"
#include "support/run_length.h"
#include "support/sample_report.h"
#include "support/scratch_folder.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int queuedOrders = 1000;
constexpr int mostPasses = 10;
constexpr int batchSize = 200;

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

// An HTTP/1.1 server on loopback that reads each request and answers 200 with
// an empty result list, nothing else: the network's share of a drain. It
// acknowledges at once, as the development back end does.
class AnsweringServer {
public:
    AnsweringServer()
    {
        _server.listen(QHostAddress::LocalHost);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                auto buffered = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [socket, buffered] { answer(*socket, *buffered); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString apiBaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(_server.serverPort()); }

private:
    // Answers every whole request buffered so far.
    static void answer(QTcpSocket& socket, QByteArray& buffered)
    {
        static const QByteArray lengthLabel = "content-length:";
        static const QByteArray body = R"({"success":true,"data":{"results":[]}})";
        buffered += socket.readAll();
        for (;;) {
            const qsizetype headEnd = buffered.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                return;
            }
            const QByteArray head = buffered.left(headEnd).toLower();
            const qsizetype labelAt = head.indexOf(lengthLabel);
            qsizetype length = 0;
            if (labelAt >= 0) {
                const qsizetype valueAt = labelAt + lengthLabel.size();
                const qsizetype lineEnd = head.indexOf('\r', valueAt);
                length = head.mid(valueAt, lineEnd < 0 ? -1 : lineEnd - valueAt).trimmed().toLongLong();
            }
            if (buffered.size() < headEnd + 4 + length) {
                return;
            }
            buffered.remove(0, headEnd + 4 + length);
            socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                         + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
    }

    dev_backend::QuickAckTcpServer _server;
};

// A server on loopback in a thread of its own, as it would be in a process of
// its own: its work does not count as the register's.
template <typename Server> class ServerThread {
public:
    ServerThread()
    {
        _context.moveToThread(&_thread);
        _thread.start();
        call([this](Server*) { _server = std::make_unique<Server>(); });
    }

    ~ServerThread()
    {
        call([this](Server*) { _server.reset(); });
        _thread.quit();
        _thread.wait();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    // Runs `work(server)` on the server's thread and waits for it.
    template <typename Work> void call(Work work) const
    {
        QMetaObject::invokeMethod(
            &_context, [this, &work] { work(_server.get()); }, Qt::BlockingQueuedConnection);
    }

    QString apiBaseUrl() const
    {
        QString url;
        call([&url](Server* server) { url = server->apiBaseUrl(); });
        return url;
    }

private:
    QThread _thread;
    mutable QObject _context;
    std::unique_ptr<Server> _server;
};

// The development back end, listening on loopback.
class ListeningBackend : public dev_backend::BackendServer {
public:
    ListeningBackend() { listenOnLoopback(QHostAddress::LocalHost); }
};

using BackendThread = ServerThread<ListeningBackend>;

qsizetype requestCount(const BackendThread& backend, const QString& method, const QString& path)
{
    qsizetype count = 0;
    backend.call([&](ListeningBackend* server) { count = server->requestsTo(method, path).size(); });
    return count;
}

// The client the drain uses, noting when a pass starts its pull of orders.
class PullWatchingApi : public ApiClient {
public:
    explicit PullWatchingApi(ApiClient& api)
        : _api(api)
    {
    }

    QCoro::Task<Json> send(ApiRequest request) override
    {
        if (!_pullStartNs && request.method == QStringLiteral("GET") && request.path == QStringLiteral("/orders")) {
            _pullStartNs = _clock.nsecsElapsed();
        }
        co_return co_await _api.send(std::move(request));
    }

    // Starts watching one pass.
    void startPass()
    {
        _clock.start();
        _pullStartNs.reset();
    }
    // The time from the pass's first pull request until now.
    qint64 pullNs() const { return _pullStartNs ? _clock.nsecsElapsed() - *_pullStartNs : 0; }

private:
    ApiClient& _api;
    QElapsedTimer _clock;
    std::optional<qint64> _pullStartNs;
};

// Counts the commits of the local database's connection from the time it is
// installed (SQLite's commit hook, on the database worker).
class CommitCounter {
public:
    explicit CommitCounter(LocalDatabaseService& database)
    {
        auto install = [count = &_count](Db&) {
            for (const QString& name : QSqlDatabase::connectionNames()) {
                const QSqlDatabase connection = QSqlDatabase::database(name, false);
                if (connection.isOpen() && connection.driver()->thread() == QThread::currentThread()) {
                    auto* handle = *static_cast<sqlite3* const*>(connection.driver()->handle().constData());
                    sqlite3_commit_hook(handle, &CommitCounter::_counted, count);
                }
            }
        };
        test::await(database.run(database, std::move(install)));
    }

    int count() const { return _count.load(); }

private:
    static int _counted(void* count)
    {
        ++*static_cast<std::atomic<int>*>(count);
        return 0; // lets the commit go ahead
    }

    std::atomic<int> _count = 0;
};

// The platform's reachability monitor, reporting no link: the service then
// starts no pass of its own.
class NoLinkHost : public QObject {
public:
    explicit NoLinkHost(Messenger& messenger)
    {
        messenger.setMethodCallHandler(PlatformChannels::connectivity, this, &NoLinkHost::answer);
    }

    QCoro::Task<Json> answer(QString, Json) { co_return Json::array({"none"}); }
};

// The register with `queuedOrders` sales in its outbox, and the back end on
// loopback. The reachability monitor reports no link, so only the passes the
// benchmark starts run.
struct DrainFixture {
    DrainFixture()
    {
        preferences = test::await(PreferencesStore::open(preferencesBackend));
        config = test::await(TerminalConfigService::create(*preferences, credentials));
        test::await(preferences->setString(QStringLiteral("pos_server_url"), backend.apiBaseUrl()));
        sealer = test::await(PinSealer::fromCredentialStore(credentials));
        localOrders = std::make_unique<LocalOrderRepository>(database, *sealer, clock, *config);
        localShifts = std::make_unique<LocalShiftRepository>(database, *sealer, clock);
        api = std::make_unique<NetworkApiClient>(*config);
        watchedApi = std::make_unique<PullWatchingApi>(*api);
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
        service = std::make_unique<OutboxSyncService>(outbox, *watchedApi, *localOrders, *localShifts, localCustomers,
                                                      *sealer, connectivity, clock);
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
    std::unique_ptr<PullWatchingApi> watchedApi;
    Messenger messenger;
    NoLinkHost host{messenger};
    ConnectivityClient monitor{messenger};
    ConnectivityStatusNotifier connectivity{monitor};
    std::unique_ptr<OutboxSyncService> service;
};

// The same orders as the drain sends them, in batches of `batchSize`.
std::vector<Json> batchBodies()
{
    std::vector<Json> bodies;
    for (int first = 0; first < queuedOrders; first += batchSize) {
        Json orders = Json::array();
        for (int number = first; number < std::min(first + batchSize, queuedOrders); ++number) {
            Json order = salePayload(QStringLiteral("pos_1741500000000_%1").arg(number));
            order["is_offline_sync"] = true;
            orders.push_back(std::move(order));
        }
        bodies.push_back(Json{{"orders", std::move(orders)}});
    }
    return bodies;
}

// Passes of at most 200 rows each until nothing waits ("median_ms"), with
// the part of each pass from its first pull request on ("pull_median_ms"),
// the commits per drained order and the longest stall of the event loop
// (with the processor time of the longest stretch of the loop's own work);
// then the floor: the same orders posted in batches of 200 to a server that
// only answers ("floor_median_ms").
void BM_DrainThousandOfflineOrders(benchmark::State& state)
{
    const ServerThread<AnsweringServer> floorServer;
    const std::vector<Json> bodies = batchBodies();
    std::vector<qint64> samples;
    std::vector<qint64> pullSamples;
    std::vector<qint64> floorSamples;
    double longestGapMs = 0;
    double longestBusyMs = 0;
    int commits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<DrainFixture>();
        const CommitCounter counter(fixture->database);
        state.ResumeTiming();

        LoopGapMeter meter;
        QElapsedTimer elapsed;
        elapsed.start();
        qint64 pullNs = 0;
        for (int pass = 0; pass < mostPasses && fixture->service->state().pendingCount > 0; ++pass) {
            fixture->watchedApi->startPass();
            test::await(fixture->service->syncPendingOutbox());
            pullNs += fixture->watchedApi->pullNs();
        }
        const qint64 drainNs = elapsed.nsecsElapsed();
        longestGapMs = std::max(longestGapMs, meter.longestGapMs());
        longestBusyMs = std::max(longestBusyMs, meter.longestBusyMs());
        commits = counter.count();
        state.SetIterationTime(static_cast<double>(drainNs) / 1e9);
        samples.push_back(drainNs);
        pullSamples.push_back(pullNs);
        if (fixture->service->state().pendingCount != 0
            || requestCount(fixture->backend, QStringLiteral("POST"), QStringLiteral("/orders/sync")) == 0) {
            state.SkipWithError("the queue did not drain");
        }

        state.PauseTiming();
        test::await(fixture->preferences->setString(QStringLiteral("pos_server_url"), floorServer.apiBaseUrl()));
        elapsed.restart();
        for (const Json& body : bodies) {
            test::await(fixture->api->post(QStringLiteral("/orders/sync"), body));
        }
        floorSamples.push_back(elapsed.nsecsElapsed());
        fixture.reset();
        state.ResumeTiming();
    }
    bench::reportSamples(state, std::move(samples), benchmark::kMillisecond);
    bench::reportSamples(state, std::move(pullSamples), benchmark::kMillisecond, "pull_");
    bench::reportSamples(state, std::move(floorSamples), benchmark::kMillisecond, "floor_");
    state.counters["longest_loop_gap_ms"] = longestGapMs;
    state.counters["longest_loop_busy_ms"] = longestBusyMs;
    state.counters["commits_per_order"] = static_cast<double>(commits) / queuedOrders;
    state.counters["orders"] = queuedOrders;
}
BENCHMARK(BM_DrainThousandOfflineOrders)
    ->Iterations(bench::iterations(5))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
