/*
 * Times the local order store with 10,000 orders already in it: saving an order together with its
 * outbox payload, and listing a shift's orders as summaries. Builders make an order model and
 * derive its payload from it; seed writes both straight into the tables, and the fixture then
 * builds the repository over that database. Each benchmark makes its own fixture, times its calls
 * by hand and passes the samples to the shared report.
 */
#include "core/config/terminal_config_service.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "core/utils/clock.h"
#include "pos/repositories/local_order_repository.h"
#include "support/run_length.h"
#include "support/sample_report.h"
#include "support/scratch_folder.h"

#include <QElapsedTimer>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int storedOrders = 10'000;
constexpr int shiftOrders = 500;
// An order can name the shift by either of these two values. Seed uses both and the list benchmark
// asks for both, so they have to differ from each other and from 1, which marks the earlier
// orders.
constexpr qint64 shiftRowKey = 3;
constexpr qint64 serverShiftId = 57;
const QString shiftStart = QStringLiteral("2024-03-05T08:00:00.000");

// Five lines with a modifier each, the size of a busy table's ticket.
QString linesJson()
{
    Json lines = Json::array();
    for (int line = 0; line < 5; ++line) {
        lines.push_back({{"line_id", "line-" + std::to_string(line)},
                         {"menu_id", 100 + line},
                         {"id", 100 + line},
                         {"name", "Chicken Karahi"},
                         {"price", 1400.0},
                         {"quantity", 2},
                         {"is_fired", true},
                         {"batch_number", 1},
                         {"selected_options",
                          Json::array({{{"option_value_id", 7}, {"name", "Large"}, {"price", 150.0}, {"qty", 1}}})}});
    }
    return QString::fromStdString(lines.dump());
}

LocalOrderModel order(int number, const QString& createdAt, std::optional<qint64> shiftId)
{
    // The number sets the identity: order 0 gets daily number 101 and display id #OFFLINE-1-101.
    // The amounts follow linesJson, where 5 lines x 2 x 1400 make 14,000 and 16% tax gives 2,240;
    // the option's 150 isn't added on top.
    LocalOrderModel model;
    model.clientUuid = QStringLiteral("ord_1709630000000_%1").arg(number);
    model.dailySeq = 101 + number;
    model.displayOrderId = QStringLiteral("#OFFLINE-1-%1").arg(model.dailySeq);
    model.orderType = QStringLiteral("dinein");
    model.orderStatus = QStringLiteral("completed");
    model.paymentStatus = QStringLiteral("paid");
    model.customerName = QStringLiteral("Walk-In");
    model.subtotal = 14000;
    model.taxAmount = 2240;
    model.totalAmount = 16240;
    model.amountTendered = 16240;
    model.itemsJson = linesJson();
    model.paymentsJson = QStringLiteral("[]");
    model.notes = QStringLiteral("T4");
    model.createdAt = createdAt;
    model.updatedAt = createdAt;
    model.shiftId = shiftId;
    return model;
}

Json payloadFor(const LocalOrderModel& model)
{
    // The cart is parsed back from the model's own itemsJson, so the payload and the order row
    // carry the same lines.
    return {{"client_uuid", model.clientUuid.toStdString()},
            {"cart", Json::parse(model.itemsJson.toStdString())},
            {"order_type", "dinein"},
            {"payment_method", "cash"},
            {"customer", Json::object()},
            {"total_amount", 16240.0},
            {"order_total", 16240.0},
            {"created_at", model.createdAt.toStdString()}};
}

// Gives one placeholder per column: table t with a and b becomes INSERT INTO t (a, b) VALUES (?,
// ?). The names go in unquoted, so they must be plain SQL identifiers.
QString insertSql(const QString& table, const QStringList& columns)
{
    QStringList placeholders;
    placeholders.fill(QStringLiteral("?"), columns.size());
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
}

// 10,000 earlier orders, each with its outbox row; the last 500 belong to the
// open shift, half of them by its row key and half by its server id.
void seed(LocalDatabaseService& database)
{
    QList<LocalOrderModel> orders;
    const QDateTime first(QDate(2024, 3, 1), QTime(9, 0));
    for (int number = 0; number < storedOrders; ++number) {
        // Numbers 9,500 to 9,999 are in the shift: 9,500 is even and gets 57, 9,501 is odd and
        // gets 3. Anything lower gets 1.
        const bool isInShift = number >= storedOrders - shiftOrders;
        const std::optional<qint64> shiftId =
            isInShift ? std::optional<qint64>(number % 2 ? shiftRowKey : serverShiftId) : std::optional<qint64>(1);
        orders.append(order(number, first.addSecs(number * 30).toString(Qt::ISODateWithMs), shiftId));
    }
    auto fill = [orders](Db& db) {
        db.transaction([&] {
            // The column list comes from the first order alone, while each row binds its own map's
            // values. Every order must therefore give the same keys in the same order, or values
            // would land in the wrong columns.
            const QString orderSql = insertSql(QStringLiteral("local_orders"), orders.first().toMap().keys());
            const QString outboxSql = QStringLiteral("INSERT INTO pos_outbox (client_uuid, action_type, payload_json, "
                                                     "status, created_at) VALUES (?, 'order_create', ?, 'synced', ?)");
            for (const LocalOrderModel& model : orders) {
                db.exec(orderSql, model.toMap().values());
                db.exec(outboxSql,
                        {model.clientUuid, QString::fromStdString(payloadFor(model).dump()), model.createdAt});
            }
        });
    };
    QCoro::waitFor(database.run(database, std::move(fill)));
}

struct StoreFixture {
    StoreFixture()
    {
        seed(database);
        // The order matters: the config needs the opened preferences, and the repository needs the
        // sealer and the config, both dereferenced below.
        sealer = QCoro::waitFor(PinSealer::fromCredentialStore(credentials));
        preferences = QCoro::waitFor(PreferencesStore::open(preferencesBackend));
        config = QCoro::waitFor(TerminalConfigService::create(*preferences, credentials));
        repository = std::make_unique<LocalOrderRepository>(database, *sealer, clock, *config);
    }

    // Destruction runs from the bottom up, so the repository goes before the objects it was built
    // from, and the folder goes last.
    bench::ScratchFolder folder;
    LocalDatabaseService database;
    InMemoryCredentialStore credentials;
    SystemClock clock;
    std::unique_ptr<PinSealer> sealer;
    InMemoryPreferencesBackend preferencesBackend;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<TerminalConfigService> config;
    std::unique_ptr<LocalOrderRepository> repository;
};

// The local half of an offline sale: the order row and its outbox row in one
// transaction (range(0) = 1 also draws the day's number first, as a new sale does).
void BM_SaveOrderWithOutboxRow(benchmark::State& state)
{
    const bool drawsNumber = state.range(0) == 1;
    StoreFixture fixture;
    std::vector<qint64> samples;
    // Seeded numbers end at 9,999 and the loop adds one before use, so the first saved order is
    // 10,001 and no key repeats a stored one.
    int number = storedOrders;
    for (auto _ : state) {
        LocalOrderModel model = order(++number, QDateTime::currentDateTime().toString(Qt::ISODateWithMs), shiftRowKey);
        const Json payload = payloadFor(model);
        QElapsedTimer timer;
        timer.start();
        // Drawn inside the timed part. The payload built above holds no daily number, so it needs
        // no rebuilding.
        if (drawsNumber) {
            model.dailySeq = QCoro::waitFor(fixture.repository->getNextDailySeq());
        }
        QCoro::waitFor(fixture.repository->saveOrder(model, payload));
        const qint64 elapsed = timer.nsecsElapsed();
        state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
        samples.push_back(elapsed);
    }
    bench::reportSamples(state, std::move(samples), benchmark::kMicrosecond);
}
BENCHMARK(BM_SaveOrderWithOutboxRow)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(bench::iterations(2000))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The orders hub's local list for a shift of 500 orders among 10,000: the read
// (at most 100 rows) and the conversion of each row to a summary.
void BM_ShiftOrderSummaries(benchmark::State& state)
{
    StoreFixture fixture;
    std::vector<qint64> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Both ids are asked for because seed split the shift between them; with one alone, half
        // its orders would not match by shift id.
        const QList<LocalOrderModel> orders =
            QCoro::waitFor(fixture.repository->getOrders(shiftStart, {shiftRowKey, serverShiftId}));
        QList<OrderSummary> summaries;
        summaries.reserve(orders.size());
        for (const LocalOrderModel& model : orders) {
            summaries.append(model.toOrderSummary());
        }
        benchmark::DoNotOptimize(summaries);
        const qint64 elapsed = timer.nsecsElapsed();
        state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
        samples.push_back(elapsed);
        // Set after the clock is read; it ends up holding the row count of the last pass.
        state.counters["orders"] = static_cast<double>(orders.size());
    }
    bench::reportSamples(state, std::move(samples), benchmark::kMillisecond);
}
BENCHMARK(BM_ShiftOrderSummaries)->Iterations(bench::iterations(200))->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
