#include "core/storage/local_database_service.h"
#include "core/utils/clock.h"
#include "pos/repositories/local_customer_repository.h"
#include "support/sample_report.h"
#include "support/scratch_folder.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

constexpr int cachedCustomers = 20'000;

const std::array<const char*, 20> firstNames = {"Imran",  "Ayesha", "Bilal",  "Hina",  "Usman",  "Sana", "Ali",
                                                "Fatima", "Hamza",  "Zainab", "Omar",  "Maryam", "Saad", "Amna",
                                                "Tariq",  "Nadia",  "Fahad",  "Rabia", "Kamran", "Sadia"};
const std::array<const char*, 20> lastNames = {"Qureshi",  "Malik",  "Ahmed",  "Tariq",  "Raza",    "Khan",  "Butt",
                                               "Chaudhry", "Sheikh", "Mirza",  "Javed",  "Hussain", "Iqbal", "Aslam",
                                               "Siddiqui", "Rana",   "Abbasi", "Bhatti", "Zaidi",   "Anwar"};

// A branch's directory after a few years: 20,000 customers, every name made of
// a common first and last name with a number, mobile numbers in "03" series,
// a third of them owing money.
QList<CustomerModel> directory()
{
    QList<CustomerModel> customers;
    customers.reserve(cachedCustomers);
    for (int index = 0; index < cachedCustomers; ++index) {
        CustomerModel customer;
        customer.id = 1000 + index;
        customer.firstName = QString::fromLatin1(firstNames[index % firstNames.size()]);
        customer.lastName = QString::fromLatin1(lastNames[(index / firstNames.size()) % lastNames.size()]);
        customer.name = customer.firstName + u' ' + customer.lastName + u' ' + QString::number(index);
        customer.telephone =
            QStringLiteral("03%1").arg(qint64(100000000) + qint64(index) * 37, 9, 10, QLatin1Char('0'));
        customer.tabEnabled = index % 3 == 0;
        customer.creditLimit = customer.tabEnabled ? 5000 : 0;
        customer.currentTabBalance = customer.tabEnabled ? (index * 7919) % 5000 : 0;
        customers.append(customer);
    }
    return customers;
}

struct DirectoryFixture {
    bench::ScratchFolder folder;
    LocalDatabaseService database;
    SystemClock clock;
    LocalCustomerRepository customers{database, clock};

    DirectoryFixture() { QCoro::waitFor(customers.cacheCustomers(directory())); }
};

// What the customer picker types: a common name (many matches, the first 30
// by name), a rare telephone fragment and a miss (the whole table read), and
// blanks (the 30 largest debtors).
const std::array<const char*, 4> queries = {"ali", "0310", "zzz", "   "};

void BM_SearchCachedCustomers(benchmark::State& state)
{
    DirectoryFixture fixture;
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
