// The order repository's two hot paths: a sale stored while the back end
// cannot be reached (beside the least SQLite itself needs to store it), and
// the orders hub's list of a busy shift; and the hub itself over that list:
// its reload and a search typed into it.
#include "core/api/api_exception.h"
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
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/order_repository.h"
#include "support/await.h"
#include "support/loopback.h"
#include "support/run_length.h"
#include "support/sample_report.h"
#include "support/scratch_folder.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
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
    test::await(database.run(database, [rows](Db& db) {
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
        _localOrders = std::make_unique<LocalOrderRepository>(_database, *_sealer, _clock, *_config);
        _shifts = std::make_unique<LocalShiftRepository>(_database, *_sealer, _clock);
        _api = std::make_unique<NetworkApiClient>(*_config);
        _orders = std::make_unique<OrderRepository>(*_api, *_config, _database, *_localOrders, *_shifts, _settings,
                                                    *_sealer, _clock);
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
    ApiClient& api() { return *_api; }
    LocalDatabaseService& database() { return _database; }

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
    LocalSettingsRepository _settings{_database};
    std::unique_ptr<NetworkApiClient> _api;
    std::unique_ptr<OrderRepository> _orders;
};

// The floor under a stored sale: one transaction through SQLite's C API on a
// file of the same schema and pragmas holding as many orders, writing an order
// row and an outbox row copied from a real sale (so of the same sizes) under a
// fresh key, with statements prepared once. The schema is the one the
// register's file holds once opened, columns added at open included.
class BareSqliteSale {
public:
    BareSqliteSale(const QStringList& schema, const SqlRow& order, const SqlRow& outbox)
    {
        const QByteArray path = _folder.filePath(QStringLiteral("floor.db")).toUtf8();
        _check(sqlite3_open(path.constData(), &_db));
        for (const char* pragma :
             {"PRAGMA journal_mode = WAL", "PRAGMA cache_size = -16384", "PRAGMA mmap_size = 268435456"}) {
            _exec(pragma);
        }
        for (const QString& statement : schema) {
            _exec(statement.toUtf8().constData());
        }
        _order = _prepared(QStringLiteral("local_orders"), order);
        _outbox = _prepared(QStringLiteral("pos_outbox"), outbox);
        _exec("BEGIN");
        for (int number = 0; number < storedOrders; ++number) {
            _insert(_order, QStringLiteral("stored_%1").arg(number));
        }
        _exec("COMMIT");
    }
    ~BareSqliteSale()
    {
        sqlite3_finalize(_order.statement);
        sqlite3_finalize(_outbox.statement);
        sqlite3_close(_db);
    }
    BareSqliteSale(const BareSqliteSale&) = delete;
    BareSqliteSale& operator=(const BareSqliteSale&) = delete;

    void store(int number)
    {
        const QString key = QStringLiteral("floor_%1").arg(number);
        _exec("BEGIN");
        _insert(_order, key);
        _insert(_outbox, key);
        _exec("COMMIT");
    }

private:
    struct Insert {
        sqlite3_stmt* statement = nullptr;
        QVariantList values;
        int keyIndex = -1;
    };

    // Every column but the row id, the client key bound per row.
    Insert _prepared(const QString& table, const SqlRow& row)
    {
        Insert insert;
        QStringList columns;
        for (auto column = row.cbegin(); column != row.cend(); ++column) {
            if (column.key() == QStringLiteral("id")) {
                continue;
            }
            if (column.key() == QStringLiteral("client_uuid")) {
                insert.keyIndex = static_cast<int>(columns.size());
            }
            columns.append(column.key());
            insert.values.append(column.value());
        }
        QStringList marks;
        marks.fill(QStringLiteral("?"), columns.size());
        const QByteArray sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks.join(u',')).toUtf8();
        _check(sqlite3_prepare_v2(_db, sql.constData(), -1, &insert.statement, nullptr));
        return insert;
    }

    void _insert(const Insert& insert, const QString& key)
    {
        for (int index = 0; index < insert.values.size(); ++index) {
            const QVariant& value = index == insert.keyIndex ? QVariant(key) : insert.values.at(index);
            _bind(insert.statement, index + 1, value);
        }
        if (sqlite3_step(insert.statement) != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(_db));
        }
        sqlite3_reset(insert.statement);
    }

    void _bind(sqlite3_stmt* statement, int position, const QVariant& value)
    {
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            _check(sqlite3_bind_null(statement, position));
            return;
        case QMetaType::Int:
        case QMetaType::LongLong:
            _check(sqlite3_bind_int64(statement, position, value.toLongLong()));
            return;
        case QMetaType::Double:
            _check(sqlite3_bind_double(statement, position, value.toDouble()));
            return;
        default: {
            const QByteArray text = value.toString().toUtf8();
            _check(sqlite3_bind_text(statement, position, text.constData(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT));
        }
        }
    }

    void _exec(const char* sql) { _check(sqlite3_exec(_db, sql, nullptr, nullptr, nullptr)); }

    void _check(int code)
    {
        if (code != SQLITE_OK) {
            throw std::runtime_error(_db != nullptr ? sqlite3_errmsg(_db) : sqlite3_errstr(code));
        }
    }

    QTemporaryDir _folder;
    sqlite3* _db = nullptr;
    Insert _order;
    Insert _outbox;
};

// The statements that make the tables and indexes of the register's open
// file, as SQLite keeps them (its own tables left out), in creation order.
QStringList schemaOf(LocalDatabaseService& database)
{
    auto read = [](Db& db) {
        QStringList statements;
        for (const SqlRow& row : db.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL "
                                                         "AND name NOT LIKE 'sqlite_%' ORDER BY rowid"))) {
            statements.append(row.value(QStringLiteral("sql")).toString());
        }
        return statements;
    };
    return test::await(database.run(database, std::move(read)));
}

// The rows a stored sale left: its order row and its outbox row.
std::pair<SqlRow, SqlRow> rowsOfSale(LocalDatabaseService& database, const QString& clientUuid)
{
    auto read = [clientUuid](Db& db) {
        return std::pair<SqlRow, SqlRow>(
            *db.queryFirst(QStringLiteral("SELECT * FROM local_orders WHERE client_uuid = ?"), {clientUuid}),
            *db.queryFirst(QStringLiteral("SELECT * FROM pos_outbox WHERE client_uuid = ?"), {clientUuid}));
    };
    return test::await(database.run(database, std::move(read)));
}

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

// The sale's call on its own: the same request through the same client, refused
// (a reply with a status would mean the port is not the closed one).
QCoro::Task<> refusedOrderCall(ApiClient& api, CreateOrderPayload sale)
{
    try {
        co_await api.post(QStringLiteral("/orders"), sale.toJson());
    } catch (const ApiException& error) {
        if (error.status().has_value()) {
            throw;
        }
    }
}

// The sale's two trips to the database worker and back, with no work there.
QCoro::Task<> emptyDatabaseJob(LocalDatabaseService& database)
{
    auto nothing = [](Db&) {};
    co_await database.run(database, std::move(nothing));
}

// A cash sale while the back end refuses connections: priced, stored with its
// outbox row, added to the drawer, one refused call, the offline result. Each
// sale is followed by the bare SQLite floor ("floor_" counters; "floor_ratio"
// is the sale's median over the floor's), then by the parts of the sale that
// are not SQLite's, each timed alone: the refused call ("call_") and a round
// trip to the database worker ("hop_").
void BM_SubmitOrderOffline(benchmark::State& loop)
{
    Register terminal;
    const CreateOrderPayload first = cashSale(-1);
    test::await(terminal.orders().submitOrder(first));
    const auto [orderRow, outboxRow] = rowsOfSale(terminal.database(), first.clientUuid);
    BareSqliteSale floor(schemaOf(terminal.database()), orderRow, outboxRow);
    int number = 0;
    // Each call is timed on its own so the median is the median of calls.
    std::vector<qint64> samples;
    std::vector<qint64> floorSamples;
    std::vector<qint64> callSamples;
    std::vector<qint64> hopSamples;
    for (auto _ : loop) {
        QElapsedTimer timer;
        timer.start();
        const CheckoutResult result = test::await(terminal.orders().submitOrder(cashSale(number)));
        samples.push_back(timer.nsecsElapsed());
        benchmark::DoNotOptimize(result);
        if (!result.isOffline) {
            loop.SkipWithError("the sale was not stored offline");
        }
        timer.restart();
        floor.store(number);
        floorSamples.push_back(timer.nsecsElapsed());
        timer.restart();
        test::await(refusedOrderCall(terminal.api(), cashSale(number++)));
        callSamples.push_back(timer.nsecsElapsed());
        timer.restart();
        test::await(emptyDatabaseJob(terminal.database()));
        hopSamples.push_back(timer.nsecsElapsed());
    }
    const double sale = bench::reportSamples(loop, std::move(samples), benchmark::kMillisecond);
    const double bare = bench::reportSamples(loop, std::move(floorSamples), benchmark::kMillisecond, "floor_");
    loop.counters["floor_ratio"] = bare > 0 ? sale / bare : 0;
    bench::reportSamples(loop, std::move(callSamples), benchmark::kMillisecond, "call_");
    bench::reportSamples(loop, std::move(hopSamples), benchmark::kMillisecond, "hop_");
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
        terminal.orders(), [shift] { return std::optional<ShiftSummary>(shift); },
        []() -> CartNotifier* { return nullptr; }, clock);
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

BENCHMARK(BM_SubmitOrderOffline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::iterations(500));
BENCHMARK(BM_GetShiftOrdersOffline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::iterations(200));
BENCHMARK(BM_GetShiftOrdersWithBackEnd)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::iterations(200));
BENCHMARK(BM_RefreshOrdersOffline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::iterations(200));
BENCHMARK(BM_HubSearchChange)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(bench::iterations(500));

} // namespace
