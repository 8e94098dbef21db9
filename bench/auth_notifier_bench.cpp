// The PIN pad's sign-in while the back end cannot be reached: the refused
// call, the cached hash checked, the session stored and published.
#include "core/api/network_api_client.h"
#include "core/config/app_env.h"
#include "core/config/terminal_config_service.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/local_database_service.h"
#include "core/storage/preferences_store.h"
#include "core/utils/clock.h"
#include "pos/providers/auth_notifier.h"
#include "pos/repositories/auth_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "support/await.h"
#include "support/loopback.h"
#include "support/run_length.h"
#include "support/sample_report.h"
#include "support/scratch_folder.h"
#include "support/wait_until.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The same id goes into the preferences, the cached bootstrap and the salt of the PIN hash; if one
// differed, the hash would no longer belong to the tenant signed in to.
constexpr qint64 tenantId = 12;
constexpr qint64 cashierId = 7;
const QString cashierPin = QStringLiteral("1234");

// The cached bootstrap of a branch with one cashier, hashed as the back end hashes.
Json cachedBootstrap()
{
    // The salt order is PIN, prefix, tenant, underscore, cashier: "1234", then the prefix, then
    // "12_7". A different order gives another digest, and the PIN would not match.
    const QByteArray salted = (cashierPin + AppEnv::pinHashPrefix() + QString::number(tenantId) + QLatin1Char('_')
                               + QString::number(cashierId))
                                  .toUtf8();
    const QByteArray hash = QCryptographicHash::hash(salted, QCryptographicHash::Sha256).toHex();
    return Json{{"tenant_id", tenantId},
                {"staff",
                 Json::array({{{"id", cashierId},
                               {"name", "Bilal Ahmed"},
                               {"role", "Cashier"},
                               {"pin_hash", hash.toStdString()},
                               {"pin_length", 4}}})}};
}

void BM_OfflinePinSignIn(benchmark::State& loop)
{
    const bench::ScratchFolder folder;
    LocalDatabaseService database;
    const SystemClock clock;
    // Nothing listens on the closed port, so a call to the back end is refused at once instead of
    // running into a timeout.
    InMemoryPreferencesBackend preferencesBackend{
        Json{{"pos_tenant_id", tenantId}, {"pos_server_url", test::loopbackApiUrl(test::closedPort()).toStdString()}}};
    InMemoryCredentialStore credentials;
    const auto preferences = test::await(PreferencesStore::open(preferencesBackend));
    const auto config = test::await(TerminalConfigService::create(*preferences, credentials));
    NetworkApiClient api(*config);
    LocalSettingsRepository localSettings(database);
    // Must come before loadStaff(): with the back end out of reach, this cache is where the
    // cashier and the hash come from.
    test::await(localSettings.cacheBootstrap(cachedBootstrap(), tenantId));
    OutboxRepository outbox(database);
    AuthRepository repository(api, *config, database, localSettings, outbox, clock);
    AuthNotifier auth(repository, localSettings, *config, clock);
    test::await(auth.loadStaff());

    std::vector<qint64> samples;
    for (auto _ : loop) {
        auth.lockRegister();
        // Three of the four digits go in before the timer starts, so a sample covers just the last
        // digit and the sign-in it sets off.
        for (const QChar digit : cashierPin.left(3)) {
            auth.appendDigit(QString(digit));
        }
        QElapsedTimer timer;
        timer.start();
        auth.appendDigit(cashierPin.right(1));
        // The sign-in may still be running when appendDigit() returns, so the sample ends once the
        // state has stopped loading.
        test::waitUntil(&auth, &NotifierBase::changed, [&auth] { return !auth.state().isLoading; });
        samples.push_back(timer.nsecsElapsed());
        // Loading also ends when a PIN is refused; without this check a quick refusal would count
        // as a sign-in.
        if (!auth.state().session) {
            loop.SkipWithError("the PIN did not sign in");
        }
    }
    bench::reportSamples(loop, std::move(samples), benchmark::kMillisecond);
}

// Real time, because waiting in the event loop uses little CPU time. It also spans the lock and
// the first three digits, which the samples leave out.
BENCHMARK(BM_OfflinePinSignIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::iterations(200));

} // namespace
