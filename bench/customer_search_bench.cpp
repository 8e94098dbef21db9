#include "support/customer_directory.h"
#include "support/run_length.h"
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

// Times one search as the iteration's time and keeps it as a sample.
void timeSearch(benchmark::State& state, LocalCustomerRepository& customers, const QString& query,
                std::vector<qint64>& samples)
{
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(QCoro::waitFor(customers.searchCachedCustomers(query)));
    const qint64 elapsed = timer.nsecsElapsed();
    state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
    samples.push_back(elapsed);
}

void BM_SearchCachedCustomers(benchmark::State& state)
{
    bench::DirectoryFixture fixture;
    LocalCustomerRepository& customers = fixture.customers;
    const QString query = QString::fromLatin1(queries[static_cast<std::size_t>(state.range(0))]);
    // The register's first search after it opens reads the directory into
    // memory; BM_FirstSearchAfterStart times that one.
    QCoro::waitFor(customers.searchCachedCustomers(QString()));
    std::vector<qint64> samples;
    for (auto _ : state) {
        timeSearch(state, customers, query, samples);
    }
    bench::reportSamples(state, std::move(samples), benchmark::kMillisecond);
    state.SetLabel(query.toStdString());
}
BENCHMARK(BM_SearchCachedCustomers)
    ->DenseRange(0, static_cast<int>(queries.size()) - 1)
    ->Iterations(bench::iterations(200))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A search right after customers were written: one balance moved by a credit
// sale, or a page of 50 the back end answered an online search with. The
// search first rereads what changed.
void BM_SearchAfterAWrite(benchmark::State& state)
{
    bench::DirectoryFixture fixture;
    LocalCustomerRepository& customers = fixture.customers;
    const QList<CustomerModel> page = bench::directory().mid(0, state.range(0));
    QCoro::waitFor(customers.searchCachedCustomers(QString()));
    std::vector<qint64> samples;
    qint64 buyer = page.first().id;
    for (auto _ : state) {
        if (page.size() == 1) {
            QCoro::waitFor(customers.deductCreditBalanceLocally(buyer++, 250));
        } else {
            QCoro::waitFor(customers.cacheCustomers(page));
        }
        timeSearch(state, customers, QStringLiteral("ali"), samples);
    }
    bench::reportSamples(state, std::move(samples), benchmark::kMillisecond);
    state.SetLabel(page.size() == 1 ? "after a credit sale" : "after a page of 50 was cached");
}
BENCHMARK(BM_SearchAfterAWrite)
    ->Arg(1)
    ->Arg(50)
    ->Iterations(bench::iterations(200))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The first search of a register just opened, over the same directory: a
// fresh store on the database reads the searched columns of every customer.
void BM_FirstSearchAfterStart(benchmark::State& state)
{
    bench::DirectoryFixture fixture;
    std::vector<qint64> samples;
    for (auto _ : state) {
        LocalCustomerRepository customers{fixture.database, fixture.clock};
        timeSearch(state, customers, QStringLiteral("ali"), samples);
    }
    bench::reportSamples(state, std::move(samples), benchmark::kMillisecond);
}
BENCHMARK(BM_FirstSearchAfterStart)->Iterations(bench::iterations(20))->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
