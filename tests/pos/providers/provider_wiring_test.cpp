/*
 * Checks how the provider container joins the register's storage, configuration and back-end
 * objects. The fixture makes the start-up objects by hand and binds them into an empty container;
 * the tests then read providers and judge the wiring by object addresses, database rows and the
 * requests that were sent. Because the providers have different types, reads are kept in tables as
 * type-erased functions and back-end calls as plain coroutine pointers. The last test uses bare
 * containers instead, to see what a read does before anything is bound.
 */
#include "core/api/network_api_client.h"
#include "core/config/app_env.h"
#include "core/config/terminal_config_service.h"
#include "core/services/app_version_service.h"
#include "core/state/provider_container.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/startup_objects.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/auth_repository.h"
#include "pos/repositories/catalog_repository.h"
#include "pos/repositories/customer_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/repositories/order_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/repositories/shift_repository.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QFileInfo>
#include <QSet>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// SetUp puts this into the credential store, and the request check expects the same value in the
// x-device-token header.
const QString deviceToken = QStringLiteral("dvt_karahicorner_7f3a91c2");

// One provider read with its type erased, so a table can hold them all.
struct ProviderRead {
    const char* name;
    // Returns the object's address, which serves only to tell whether two reads gave the same
    // object.
    std::function<const void*(ProviderContainer&)> read;
};

// The lambda keeps a reference to the provider, not a copy, so the provider has to outlive the
// returned value.
template <typename T> ProviderRead reading(const Provider<T>& provider)
{
    return {provider.name(),
            [&provider](ProviderContainer& container) -> const void* { return &container.read(provider); }};
}

// These must stay the same objects when the API client is invalidated, so a repository that calls
// the back end does not belong here.
std::vector<ProviderRead> localRepositories()
{
    return {reading(outboxRepositoryProvider),        reading(localOrderRepositoryProvider),
            reading(localShiftRepositoryProvider),    reading(localCustomerRepositoryProvider),
            reading(localSettingsRepositoryProvider), reading(localCatalogRepositoryProvider)};
}

std::vector<ProviderRead> allRepositories()
{
    std::vector<ProviderRead> repositories = localRepositories();
    // The same five repositories appear in backEndCalls; one added here needs a call there to be
    // covered by the invalidation test.
    const std::vector<ProviderRead> remote = {reading(shiftRepositoryProvider), reading(catalogRepositoryProvider),
                                              reading(customerRepositoryProvider), reading(authRepositoryProvider),
                                              reading(orderRepositoryProvider)};
    repositories.insert(repositories.end(), remote.begin(), remote.end());
    return repositories;
}

// One back-end call of each repository that reaches the back end.
struct BackEndCall {
    // Used as the label when an expectation fails.
    const char* repository;
    // The coroutine holds the container by reference, so its task has to be awaited while the
    // container still exists.
    QCoro::Task<> (*run)(ProviderContainer& container);
};

// This and the four calls after it drop the result, as the tests look at the request. The database
// test awaits this one without a catch, so there the call has to succeed.
QCoro::Task<> currentShift(ProviderContainer& container)
{
    co_await container.read(shiftRepositoryProvider).getCurrentShift();
}

QCoro::Task<> affinities(ProviderContainer& container)
{
    co_await container.read(catalogRepositoryProvider).getAffinities();
}

QCoro::Task<> customerSearch(ProviderContainer& container)
{
    co_await container.read(customerRepositoryProvider).searchCustomers(QStringLiteral("Ayesha"));
}

QCoro::Task<> approvalCancel(ProviderContainer& container)
{
    co_await container.read(authRepositoryProvider).cancelApproval(41);
}

QCoro::Task<> couponCheck(ProviderContainer& container)
{
    co_await container.read(orderRepositoryProvider)
        .validateCoupon(QStringLiteral("WELCOME10"), std::nullopt, QStringLiteral("dinein"), 1200);
}

const BackEndCall backEndCalls[] = {
    {"shiftRepositoryProvider", &currentShift},      {"catalogRepositoryProvider", &affinities},
    {"customerRepositoryProvider", &customerSearch}, {"authRepositoryProvider", &approvalCancel},
    {"orderRepositoryProvider", &couponCheck},
};

// Whether the back end accepts the call does not matter to the wiring.
void sendIgnoringTheAnswer(const BackEndCall& call, ProviderContainer& container)
{
    // A refused call may throw, but by then its request has been noted, which is all the caller
    // looks at.
    try {
        test::await(call.run(container));
    } catch (const std::exception&) {
    }
}

// Sends through a real client and notes which build of apiClientProvider sent
// each request.
class NumberedApiClient : public ApiClient {
public:
    // The build number is copied, so each client keeps its own, while the list is shared and
    // gathers the numbers of all of them in sending order.
    NumberedApiClient(const TerminalConfigService& config, int build, QList<int>& sentBy)
        : _client(config)
        , _build(build)
        , _sentBy(sentBy)
    {
    }

    QCoro::Task<Json> send(ApiRequest request) override
    {
        // Noted before the request goes out, so a send that fails is counted too.
        _sentBy.append(_build);
        co_return co_await _client.send(std::move(request));
    }

private:
    NetworkApiClient _client;
    int _build;
    QList<int>& _sentBy;
};

// The container as start-up leaves it: a paired terminal whose objects made
// before the container are bound into it, a real database in a fresh folder and
// the fake back end on loopback.
class ProviderWiring : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::await(_credentials.write(QStringLiteral("pos_device_token"), deviceToken));
        _preferences = test::await(PreferencesStore::open(_preferencesBackend));
        _config = test::await(TerminalConfigService::create(*_preferences, _credentials));
        // Set only after create(), because the service cleans the stored values and keeps an
        // override only on the built-in back end's host.
        test::await(_preferences->setString(QStringLiteral("pos_server_url"), _backend.apiBaseUrl()));
        _sealer = test::await(PinSealer::fromCredentialStore(_credentials));
        // The temporary is gone after this statement, but the container hands out the very objects
        // named here, so they have to outlive it.
        StartupObjects{*_preferences, _credentials, *_config, *_sealer}.bindInto(_container);
    }

    static Json pairedTerminal()
    {
        // The host is put together from baseDomain(), so it stays under the built-in domain
        // whatever that is. The location id is a number while the terminal id is a string.
        return Json{{"pos_tenant_id", 12},
                    {"pos_tenant_subdomain", "karahicorner"},
                    {"pos_tenant_host", (QStringLiteral("karahicorner.") + AppEnv::baseDomain()).toStdString()},
                    {"pos_location_id", 1},
                    {"pos_terminal_id", "1"}};
    }

    // Declared first and so destroyed last, after the container and the database file opened under
    // it.
    test::TempAppFolder _folder;
    test::FakeBackend _backend;
    InMemoryPreferencesBackend _preferencesBackend{pairedTerminal()};
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<PinSealer> _sealer;
    // Declared last and so destroyed first, while the objects bound into it still exist.
    ProviderContainer _container;
};

} // namespace

// Compares addresses and not contents: an equal copy would pass a comparison by value, yet changes
// to one would not reach the other.
TEST_F(ProviderWiring, HandsOutTheStartUpObjectsThemselves)
{
    EXPECT_EQ(&_container.read(sharedPreferencesProvider), _preferences.get());
    EXPECT_EQ(&_container.read(credentialStoreProvider), &_credentials);
    EXPECT_EQ(&_container.read(terminalConfigServiceProvider), _config.get());
    EXPECT_EQ(&_container.read(pinSealerProvider), _sealer.get());
    // Not among the four objects that SetUp hands over, yet bindInto() has to make it available as
    // the process-wide instance.
    EXPECT_EQ(&_container.read(appVersionServiceProvider), &AppVersionService::instance());
}

TEST_F(ProviderWiring, BuildsEachRepositoryOnceOverOneDatabaseAndTheBackEnd)
{
    for (const ProviderRead& repository : allRepositories()) {
        const void* first = repository.read(_container);
        EXPECT_EQ(repository.read(_container), first) << repository.name;
    }

    // What one repository writes, the database every repository shares holds,
    // in the application folder.
    test::await(_container.read(outboxRepositoryProvider)
                    .enqueue(QStringLiteral("cash_drop"), QStringLiteral("drop_1"), Json{{"amount", 500}}));
    // Reads through the database service and not through the repository, so finding the row proves
    // that both work on one database.
    const auto rows = test::await(_container.read(localDatabaseServiceProvider)
                                      .run(_container.read(localDatabaseServiceProvider), [](Db& database) {
                                          return database.query(QStringLiteral("SELECT client_uuid FROM pos_outbox"));
                                      }));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("client_uuid")).toString(), QStringLiteral("drop_1"));
    EXPECT_TRUE(QFileInfo::exists(_folder.appDataPath() + QStringLiteral("/databases/kestro_pos_local.db")));

    // The client speaks for the paired terminal.
    test::await(currentShift(_container));
    const auto requests = _backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/shifts/current"));
    // Exactly one request: building the eleven repositories did not call this route by itself.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().headers.value(QStringLiteral("x-device-token")), deviceToken);
}

TEST_F(ProviderWiring, TheDatabaseCleansUpAtEveryOpenWhicheverStoreOpensIt)
{
    LocalDatabaseService& database = _container.read(localDatabaseServiceProvider);
    // The row goes in after the first open, so that open's clean-up cannot have touched it.
    test::await(database.run(database, [](Db& db) {
        db.exec(QStringLiteral("INSERT INTO pos_outbox (client_uuid, action_type, payload_json, status, created_at) "
                               "VALUES ('drop_1', 'cash_drop', '{}', 'syncing', '2099-01-01T00:00:00.000')"));
    }));
    // Closing makes the next access open the database again, which is the step under test.
    test::await(database.close());

    // The tax rate does not matter. The settings repository is simply a store other than the
    // outbox, and its read causes the open.
    test::await(_container.read(localSettingsRepositoryProvider).getCachedTaxRate(QStringLiteral("cash")));

    const auto rows = test::await(database.run(database, [](Db& db) {
        return db.query(QStringLiteral("SELECT status FROM pos_outbox WHERE client_uuid = 'drop_1'"));
    }));
    ASSERT_EQ(rows.size(), 1);
    // Had the clean-up depended on the outbox repository doing the opening, the row would still
    // say syncing.
    EXPECT_EQ(rows.first().value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
}

TEST_F(ProviderWiring, InvalidatingTheApiClientRebuildsEveryRepositoryThatCallsTheBackEnd)
{
    QList<int> sentBy;
    int builds = 0;
    // The factory runs once for each build of the client: the first gets number 1, the one after
    // the invalidation number 2.
    _container.overrideWith(apiClientProvider, [&sentBy, &builds](ProviderContainer& container) {
        return std::make_unique<NumberedApiClient>(container.read(terminalConfigServiceProvider), ++builds, sentBy);
    });
    // Builds all five repositories over client 1. Without this round they would first be built
    // after the invalidation and would get client 2 even if nothing were ever rebuilt.
    for (const BackEndCall& call : backEndCalls) {
        sendIgnoringTheAnswer(call, _container);
    }
    std::vector<const void*> localBefore;
    for (const ProviderRead& repository : localRepositories()) {
        localBefore.push_back(repository.read(_container));
    }
    // Five repositories have sent by now, and still only one client was built for them to share.
    ASSERT_EQ(builds, 1);

    _container.invalidate(apiClientProvider);

    for (const BackEndCall& call : backEndCalls) {
        // Cleared before each call, so the set below speaks for this repository alone.
        sentBy.clear();
        sendIgnoringTheAnswer(call, _container);
        // A repository still holding the old client gives {1} and a call that sent nothing gives
        // {}, so both fail against {2}. A set is used because one call may send several requests.
        EXPECT_EQ(QSet<int>(sentBy.begin(), sentBy.end()), QSet<int>{2}) << call.repository;
    }
    // The five rebuilt repositories share one new client; a rebuild for each of them would have
    // taken the count to 6.
    EXPECT_EQ(builds, 2);
    const std::vector<ProviderRead> local = localRepositories();
    for (size_t index = 0; index < local.size(); ++index) {
        // localRepositories() lists the providers in the same order at each call, so the index
        // pairs each one with its earlier address.
        EXPECT_EQ(local[index].read(_container), localBefore[index]) << local[index].name;
    }
}

TEST(StartupBoundProvider, ReadingOneBeforeStartUpBoundItFailsNamingIt)
{
    struct UnboundRead {
        ProviderRead read;
        // The provider whose name the message must contain. It differs from the one read in the
        // last case, where the missing object lies one step below.
        const char* namedInFailure;
    };
    const UnboundRead cases[] = {
        {reading(sharedPreferencesProvider), "sharedPreferencesProvider"},
        {reading(credentialStoreProvider), "credentialStoreProvider"},
        {reading(terminalConfigServiceProvider), "terminalConfigServiceProvider"},
        {reading(pinSealerProvider), "pinSealerProvider"},
        {reading(appVersionServiceProvider), "appVersionServiceProvider"},
        // A lazily built object over an unbound one fails the same way.
        {reading(apiClientProvider), "terminalConfigServiceProvider"},
    };
    for (const UnboundRead& unbound : cases) {
        // A new container for each case, so no earlier read or failure can influence the next.
        ProviderContainer container;
        try {
            unbound.read.read(container);
            // Reached only when the read did not throw. An exception that is not a
            // std::logic_error is not caught here and fails the test as well.
            ADD_FAILURE() << unbound.read.name << " was read without start-up";
        } catch (const std::logic_error& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr(unbound.namedInFailure)) << unbound.read.name;
        }
    }
}
