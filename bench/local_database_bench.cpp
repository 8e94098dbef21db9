/*
 * Measures the local database at three points: adding a row to the outbox, reading the pending
 * rows, and opening a new database. The two outbox benchmarks share a fixture that ties a
 * repository to a database, and both draw on the JSON payload builders. The enqueue and open
 * benchmarks take their own times and report them by hand, while the pending read is left to the
 * library's wall clock.
 */
#include "core/storage/local_database_service.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/outbox_repository.h"
#include "support/run_length.h"
#include "support/sample_report.h"
#include "support/scratch_folder.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A settled five-line order, about the size the register queues.
Json orderPayload()
{
    Json items = Json::array();
    for (int line = 0; line < 5; ++line) {
        items.push_back({{"menu_id", 100 + line},
                         {"name", "Chicken Karahi"},
                         {"quantity", 2},
                         {"unit_price", 1250.0},
                         {"options", Json::array({{{"option_value_id", 7}, {"name", "Large"}, {"price", 150.0}}})},
                         {"line_index", line}});
    }
    // The totals agree with the lines: five lines of 2 x (1250 + 150) make 14,000, tax at 16% adds
    // 2,240, and the sum is 16,240. A changed price or line count means changing these too.
    return {{"client_uuid", "0f8fad5b-d9cb-469f-a165-70867728950e"},
            {"order_type", "dinein"},
            {"payment_method", "cash"},
            {"shift_id", 0},
            {"shift_uuid", "shift_uuid_1717171717171"},
            {"items", items},
            {"subtotal", 14000.0},
            {"tax_amount", 2240.0},
            {"total_amount", 16240.0},
            {"created_at", "2024-03-05T14:07:31.512"}};
}

struct QueueFixture {
    bench::ScratchFolder folder;
    LocalDatabaseService database;
    OutboxRepository outbox{database};
};

void BM_EnqueueOneRow(benchmark::State& state)
{
    QueueFixture fixture;
    // Waits for the database before the loop, so the first sample doesn't include opening it.
    QCoro::waitFor(fixture.database.database());
    const Json payload = orderPayload();
    std::vector<qint64> samples;
    int key = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The key is raised before each use, so rows run ord_1, ord_2 and so on, and no two calls
        // share a key.
        QCoro::waitFor(
            fixture.outbox.enqueue(QStringLiteral("order_create"), QStringLiteral("ord_%1").arg(++key), payload));
        const qint64 elapsed = timer.nsecsElapsed();
        state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
        samples.push_back(elapsed);
    }
    bench::reportSamples(state, std::move(samples), benchmark::kMicrosecond);
}
BENCHMARK(BM_EnqueueOneRow)->Iterations(bench::iterations(2000))->UseManualTime()->Unit(benchmark::kMicrosecond);

// A paid-out cash drop, the size of most non-order rows.
Json cashDropPayload()
{
    return {{"amount", 500.0},
            {"type", "paid_out"},
            {"reason", "Milk and bread for the kitchen"},
            {"shift_id", 0},
            {"local_shift_id", 3},
            {"shift_uuid", "shift_uuid_1717171717171"},
            {"manager_pin", "sealed:v1:QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJz"}};
}

// range(0) rows in the table, every one "pending" (the widest scan the status
// index can face); range(1) picks the payload: 0 a cash drop (~250 bytes),
// 1 a five-line order (~1 KB). Reading 200 rows decodes 200 payloads, so the
// time follows the payload size, not the table size.
void BM_GetPendingItems(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    QueueFixture fixture;
    // Serialised once, outside the row loop; the rows store the same text and differ only in their
    // key.
    const QString payload = QString::fromStdString((state.range(1) == 0 ? cashDropPayload() : orderPayload()).dump());
    auto fill = [payload, rows](Db& database) {
        // One transaction for the whole fill: committing up to 100,000 rows one by one would make
        // the setup far slower.
        database.transaction([&] {
            for (int row = 0; row < rows; ++row) {
                database.exec(QStringLiteral(
                                  "INSERT INTO pos_outbox (client_uuid, action_type, payload_json, status, created_at) "
                                  "VALUES (?, 'order_create', ?, 'pending', '2024-03-05T14:07:31.512')"),
                              {QStringLiteral("ord_%1").arg(row), payload});
            }
        });
    };
    QCoro::waitFor(fixture.database.run(fixture.database, std::move(fill)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(fixture.outbox.getPendingItems()));
    }
}
// The last two cases differ only in table size, the first two only in payload. Real time counts
// the wait for the result, which the calling thread's CPU time need not show.
BENCHMARK(BM_GetPendingItems)
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Args({1'000, 1})
    ->Repetitions(bench::repetitions(5))
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_OpenFreshDatabase(benchmark::State& state)
{
    for (auto _ : state) {
        // Each pass gets its own folder, made before the timer starts so that its cost stays out
        // of the figure.
        const bench::ScratchFolder folder;
        QElapsedTimer timer;
        timer.start();
        LocalDatabaseService database(databaseOpenSteps());
        QCoro::waitFor(database.database());
        // Read before the closing brace, so destroying the database and the folder isn't timed.
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_OpenFreshDatabase)
    ->Iterations(bench::iterations(20))
    ->Repetitions(bench::repetitions(5))
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
