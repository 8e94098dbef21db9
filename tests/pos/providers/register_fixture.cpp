/*
 * Builds a register's objects over stored values that outlast them, so that a test can restart the
 * register. The constructor seeds the credentials and calls _start(), which opens the preferences,
 * creates the services and binds them into a new container; restart() drops those objects and
 * calls _start() again. The stored values, the folder, the fake back end and the clock stay with
 * the fixture throughout.
 */
#include "pos/providers/register_fixture.h"

#include "core/config/app_env.h"
#include "core/storage/local_database_service.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/startup_objects.h"
#include "pos/providers/storage_provider.h"
#include "support/await.h"
#include "support/database_drain.h"
#include "support/loopback.h"

namespace test {

namespace {

const QString deviceToken = QStringLiteral("dvt_karahicorner_7f3a91c2");

Json pairedTerminalOfAnUnnamedTenant()
{
    return Json{{"pos_tenant_id", 12},
                {"pos_tenant_subdomain", "karahicorner"},
                {"pos_tenant_host", (QStringLiteral("karahicorner.") + AppEnv::baseDomain()).toStdString()},
                {"pos_location_id", 1},
                {"pos_terminal_id", "1"}};
}

} // namespace

RegisterFixture::RegisterFixture()
    : _preferencesBackend(pairedTerminalOfAnUnnamedTenant())
{
    await(_credentials.write(QStringLiteral("pos_device_token"), deviceToken));
    _start();
}

// The body runs before the members are destroyed, so the container and its database are still
// there to drain. A test that never used the database has none to find.
RegisterFixture::~RegisterFixture()
{
    // Work a test set off (a refresh, a cached load) may still be on the
    // database; it ends here, not in the next test's event loop.
    if (LocalDatabaseService* database = _container->find(localDatabaseServiceProvider)) {
        drainDatabaseJobs(*database);
    }
}

void RegisterFixture::restart()
{
    // The container goes first because it is bound to the objects below; the rest follows in the
    // reverse order of _start().
    _container.reset();
    _sealer.reset();
    _config.reset();
    _preferences.reset();
    // Also stores the fake back end's address again, so a restart undoes disconnectBackend().
    _start();
}

void RegisterFixture::disconnectBackend()
{
    await(_preferences->setString(QStringLiteral("pos_server_url"), loopbackApiUrl(closedPort())));
}

QStringList RegisterFixture::takeRequestLog()
{
    QStringList log;
    for (const RecordedRequest& request : _backend.requests()) {
        // Cuts the 11 characters of the prefix: /api/pos/v1/catalog fetched with GET is logged as
        // "GET /catalog".
        log.append(request.method + QLatin1Char(' ') + request.path.mid(QStringLiteral("/api/pos/v1").size()));
    }
    _backend.clearRequests();
    return log;
}

QList<SqlRow> RegisterFixture::rows(const QString& sql, const QVariantList& values)
{
    return await(
        read(localDatabaseServiceProvider).run(read(localDatabaseServiceProvider), [sql, values](Db& database) {
            return database.query(sql, values);
        }));
}

void RegisterFixture::_start()
{
    _preferences = await(PreferencesStore::open(_preferencesBackend));
    _config = await(TerminalConfigService::create(*_preferences, _credentials));
    // Set after the service cleaned the stored values: it keeps only an
    // override on the built-in back end's host.
    await(_preferences->setString(QStringLiteral("pos_server_url"), _backend.apiBaseUrl()));
    _sealer = await(PinSealer::fromCredentialStore(_credentials));
    _container = std::make_unique<ProviderContainer>();
    StartupObjects{*_preferences, _credentials, *_config, *_sealer}.bindInto(*_container);
    // The clock belongs to the fixture, so the time a test has set carries over a restart.
    _container->overrideWithValue<Clock>(clockProvider, _clock);
}

} // namespace test
