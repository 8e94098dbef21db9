#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/config/terminal_config_service.h"
#include "core/platform/connectivity_client.h"
#include "core/state/provider_container.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "core/theme/app_theme.h"
#include "engine/messenger.h"
#include "pos/presentation/screens/customers/customer_directory_view.h"
#include "pos/presentation/screens/customers/customer_hub_sheet.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/startup_objects.h"
#include "pos/providers/storage_provider.h"
#include "support/customer_directory.h"
#include "support/fixed_link.h"
#include "support/run_length.h"
#include "support/sample_report.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// No back end answers: every search runs on the local cache.
class UnreachableApi : public ApiClient {
public:
    QCoro::Task<Json> send(ApiRequest) override
    {
        throw ApiException(QStringLiteral("NETWORK_ERROR"), QStringLiteral("Connection refused"));
        co_return Json();
    }
};

Json pairedTerminal()
{
    return Json{{"pos_tenant_id", 12},
                {"pos_tenant_subdomain", "karahicorner"},
                {"pos_location_id", 1},
                {"pos_terminal_id", "1"}};
}

// The hub on a paired terminal whose cache holds the 20,000-customer directory.
struct HubFixture {
    bench::ScratchFolder folder;
    InMemoryPreferencesBackend preferencesBackend{pairedTerminal()};
    InMemoryCredentialStore credentials;
    std::unique_ptr<PreferencesStore> preferences = QCoro::waitFor(PreferencesStore::open(preferencesBackend));
    std::unique_ptr<TerminalConfigService> config =
        QCoro::waitFor(TerminalConfigService::create(*preferences, credentials));
    std::unique_ptr<PinSealer> sealer = QCoro::waitFor(PinSealer::fromCredentialStore(credentials));
    UnreachableApi api;
    Messenger messenger;
    bench::FixedLink link{messenger, {QStringLiteral("none")}};
    ConnectivityClient connectivity{messenger};
    ProviderContainer container;

    HubFixture()
    {
        StartupObjects{*preferences, credentials, *config, *sealer}.bindInto(container);
        container.overrideWithValue<ApiClient>(apiClientProvider, api);
        container.overrideWithValue(connectivityClientProvider, connectivity);
        QCoro::waitFor(container.read(localCustomerRepositoryProvider).cacheCustomers(bench::directory()));
    }

    ~HubFixture()
    {
        QCoro::waitFor(
            container.read(localDatabaseServiceProvider).run(container.read(localDatabaseServiceProvider), [](Db&) {}));
    }
};

// What the cashier types: a common name, a telephone fragment, a miss and
// nothing (the default list).
const std::array<const char*, 4> queries = {"ali", "0310", "zzz", ""};

// From the debounced search firing to the directory repainted with its answer.
void BM_DirectorySearchToRepaint(benchmark::State& state)
{
    HubFixture fixture;
    CustomerHubSheet sheet(customerHubDependencies(fixture.container));
    AppTheme::light().apply(sheet);
    sheet.resize(1024, 676);
    sheet.QWidget::show(); // the sheet's own show() opens it over a screen
    auto* directory = sheet.findChild<CustomerDirectoryView*>();
    CustomerNotifier& customers = fixture.container.read(customerProvider);
    const QString query = QString::fromLatin1(queries[static_cast<std::size_t>(state.range(0))]);
    // The hub as the cashier sees it before typing: opened, its empty-text
    // search answered (the register's own prefetch has read the directory by
    // then) and drawn.
    QCoro::waitFor(customers.searchCustomers(QString()));
    directory->repaint();
    // Each timed search replaces another list, as a newly typed text does: a
    // repeated answer would find every tile already showing its customer.
    const QString before = query.isEmpty() ? QString::fromLatin1(queries.front()) : QString();
    std::vector<qint64> samples;
    for (auto _ : state) {
        QCoro::waitFor(customers.searchCustomers(before));
        directory->repaint();
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(customers.searchCustomers(query));
        directory->repaint();
        const qint64 elapsed = timer.nsecsElapsed();
        state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
        samples.push_back(elapsed);
    }
    bench::reportSamples(state, std::move(samples), benchmark::kMillisecond);
    state.SetLabel(query.isEmpty() ? std::string("(default list)") : query.toStdString());
}
BENCHMARK(BM_DirectorySearchToRepaint)
    ->DenseRange(0, static_cast<int>(queries.size()) - 1)
    ->Iterations(bench::iterations(100))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
