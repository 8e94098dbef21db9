#include "support/customer_directory.h"
#include "support/sample_report.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

// What the customer picker types: a common name (many matches, the first 30
// by name), a rare telephone fragment and a miss (the whole table read), and
// blanks (the 30 largest debtors).
const std::array<const char*, 4> queries = {"ali", "0310", "zzz", "   "};

void BM_SearchCachedCustomers(benchmark::State& state)
{
    bench::DirectoryFixture fixture;
    LocalCustomerRepository& customers = fixture.customers;
    const QString query = QString::fromLatin1(queries[static_cast<std::size_t>(state.range(0))]);
    std::vector<qint64> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(QCoro::waitFor(customers.searchCachedCustomers(query)));
        const qint64 elapsed = timer.nsecsElapsed();
        state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
        samples.push_back(elapsed);
    }
    bench::reportSamples(state, std::move(samples), benchmark::kMillisecond);
    state.SetLabel(query.toStdString());
}
BENCHMARK(BM_SearchCachedCustomers)
    ->DenseRange(0, static_cast<int>(queries.size()) - 1)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
