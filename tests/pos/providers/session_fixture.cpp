/*
 * Builds a paired register session for tests out of real services over in-memory stores and a fake
 * back end on loopback. The constructor opens the stores, points the API address at the back end
 * and binds everything into the provider container, from which the helpers then read. Going online
 * or offline only rewrites the stored server address, and several helpers go online first and
 * leave the session that way.
 */
#include "pos/providers/session_fixture.h"

#include "core/api/api_client.h"
#include "core/config/app_env.h"
#include "core/storage/local_database_service.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/json_read.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/startup_objects.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/auth_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/services/outbox_sync_service.h"
#include "support/await.h"
#include "support/loopback.h"
#include "support/wait_until.h"

namespace test {

namespace {

// These preference keys describe a finished pairing, so a test starts signed in without a sign-in
// request.
Json pairedTerminal()
{
    return Json{{"pos_tenant_id", 12},
                {"pos_tenant_subdomain", "karahicorner"},
                {"pos_tenant_host", (QStringLiteral("karahicorner.") + AppEnv::baseDomain()).toStdString()},
                {"pos_tenant_name", "Karahi Corner"},
                {"pos_location_id", 1},
                {"pos_terminal_id", "1"}};
}

} // namespace

SessionFixture::SessionFixture()
    : _preferencesBackend(pairedTerminal())
{
    await(_credentials.write(QStringLiteral("pos_device_token"), QStringLiteral("dvt_karahicorner_7f3a91c2")));
    // Order matters: the configuration service takes the opened preferences, goOnline writes to
    // them, and the bindings below dereference all three objects.
    _preferences = await(PreferencesStore::open(_preferencesBackend));
    _config = await(TerminalConfigService::create(*_preferences, _credentials));
    _sealer = await(PinSealer::fromCredentialStore(_credentials));
    goOnline();
    StartupObjects{*_preferences, _credentials, *_config, *_sealer}.bindInto(_container);
    _container.overrideWithValue(clockProvider, static_cast<Clock&>(_clock));
    _container.overrideWithValue(connectivityClientProvider, _connectivityClient);
}

SessionFixture::~SessionFixture()
{
    // The formatter's symbol is shared by the process, so one test's setting would otherwise carry
    // over to the next.
    CurrencyFormatter::configure(QStringLiteral("Rs. "));
}

void SessionFixture::pointApiAt(quint16 port)
{
    await(_preferences->setString(QStringLiteral("pos_server_url"), loopbackApiUrl(port)));
}

void SessionFixture::goOffline()
{
    pointApiAt(closedPort());
}

void SessionFixture::goOnline()
{
    pointApiAt(_backend.port());
}

void SessionFixture::cacheSeedBootstrap()
{
    const Json bootstrap = await(read(authRepositoryProvider).getBootstrap());
    await(read(localSettingsRepositoryProvider).cacheBootstrap(bootstrap, 12));
}

void SessionFixture::drainOutbox()
{
    goOnline();
    OutboxSyncService& service = read(outboxSyncServiceProvider);
    // A pass may already be running when the service is first read. Waiting until it is idle and
    // has synced once makes the pass below a separate one, started after the test's own changes.
    ASSERT_TRUE(waitUntil(&service, &NotifierBase::changed, [&service] {
        return !service.state().isSyncing && service.state().lastSyncTime.has_value();
    }));
    await(service.syncPendingOutbox());
    EXPECT_EQ(service.state().pendingCount, 0);
}

QString SessionFixture::backendPaymentStatus(qint64 orderId)
{
    goOnline();
    const Json reply = await(read(apiClientProvider).get(QStringLiteral("/orders/%1").arg(orderId)));
    return JsonRead::readString(JsonRead::unwrapData(reply), "payment_status");
}

QList<SqlRow> SessionFixture::rows(const QString& sql, const QVariantList& values)
{
    // The query runs as a job on the database service, so the lambda holds its own copies of the
    // text and the values.
    return await(
        read(localDatabaseServiceProvider).run(read(localDatabaseServiceProvider), [sql, values](Db& database) {
            return database.query(sql, values);
        }));
}

} // namespace test
