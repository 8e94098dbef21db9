/*
 * Checks the repository that pairs a terminal with a restaurant, signs staff in, loads the
 * bootstrap, switches stations and asks managers for approval. Tests look at two sides: the
 * requests the fake back end recorded, and what was left in the terminal config and the local
 * database. Sign-ins and the bootstrap store the ids and names the reply gives, not those asked
 * for. Where the back end cannot be reached, a station switch is still stored and a manager PIN is
 * checked against the cached bootstrap, so those tests cache the seed first.
 */
#include "pos/repositories/auth_repository.h"

#include "core/api/api_exception.h"
#include "core/api/network_api_client.h"
#include "core/config/app_env.h"
#include "core/config/terminal_config_service.h"
#include "core/services/log_capture.h"
#include "core/storage/database_error.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/keychain_credential_store.h"
#include "core/storage/local_database_service.h"
#include "core/storage/preferences_store.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/failure_of.h"
#include "support/fake_backend.h"
#include "support/file_bytes.h"
#include "support/loopback.h"
#include "support/manual_clock.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Belongs to manager 3 of the seed. The fake back end accepts it, and so does the offline check
// against the cached bootstrap.
const QString sanaPin = QStringLiteral("482913");
const QString invalidSubdomain = QStringLiteral("Enter a valid restaurant subdomain");

QString onBaseDomain(const QString& label)
{
    return label + QLatin1Char('.') + AppEnv::baseDomain();
}

// The body is the same for every status, so a test that passes different codes shows what the
// status alone decides.
test::ScriptedReply refusal(int status)
{
    return test::jsonReply(status, {{"success", false}, {"code", "REFUSED"}, {"message", "Refused."}});
}

// Sends the bytes as they are, which lets a test answer with a cut-off JSON text or with a content
// type that is not JSON.
test::ScriptedReply rawReply(QByteArray body, QByteArray contentType = "application/json")
{
    test::ScriptedReply reply;
    reply.rawBody = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

test::ScriptedReply dropped()
{
    test::ScriptedReply reply;
    reply.dropConnection = true;
    return reply;
}

// The 1500 ms delay lies well beyond the client's 400 ms receive limit set in start. The reply
// itself would be a success, so what the test sees comes from the timeout.
test::ScriptedReply lateBeyondTimeout()
{
    test::ScriptedReply reply = test::jsonReply(200, {{"success", true}});
    reply.delayMs = 1500;
    return reply;
}

// A terminal whose server is the fake back end, over a real database in a
// temporary folder. The credential store is in memory unless a test brings its own.
class AuthRepositoryTest : public ::testing::Test {
protected:
    AuthRepositoryTest() { start(_memoryCredentials); }

    // Builds the terminal anew, as after a restart, with the given credential store and
    // preferences. The database, its repositories and the clock are kept, so data cached before
    // the call is still there afterwards; the offline tenant test relies on that.
    void start(CredentialStore& credentials, Json preferences = Json::object())
    {
        // Torn down from the user to the used: the repository is built on the client and the
        // config, and the client on the config.
        _auth.reset();
        _api.reset();
        _config.reset();
        _preferencesBackend = std::make_unique<InMemoryPreferencesBackend>(std::move(preferences));
        _preferences = test::await(PreferencesStore::open(*_preferencesBackend));
        _config = test::await(TerminalConfigService::create(*_preferences, credentials));
        // Needed on each start, since the fresh preferences know no server address. It also undoes
        // an earlier pointAtClosedPort, so a test that wants both calls that one last.
        pointAt(_backend.apiBaseUrl());
        _api = std::make_unique<NetworkApiClient>(*_config, ApiClientTimeouts{.connect = 2000ms, .receive = 400ms});
        _auth = std::make_unique<AuthRepository>(*_api, *_config, _database, _settings, _outbox, _clock);
    }

    // Can be called on a running terminal: the next request goes to the new address without the
    // client being rebuilt.
    void pointAt(const QString& serverUrl) { test::await(_preferences->setString("pos_server_url", serverUrl)); }

    // Nothing listens on the port, so a request fails at the connection and leaves no trace in the
    // fake back end.
    void pointAtClosedPort() { pointAt(test::loopbackApiUrl(test::closedPort())); }

    // The seed bootstrap as a live load would cache it.
    void cacheSeedBootstrap() { test::await(_settings.cacheBootstrap(test::await(_auth->getBootstrap()))); }

    // Members are destroyed in reverse order, so the folder outlives the database in it, the
    // database outlives the repositories built on it, and _auth, which uses nearly all of them,
    // goes first.
    test::TempAppFolder _folder;
    LocalDatabaseService _database;
    LocalSettingsRepository _settings{_database};
    OutboxRepository _outbox{_database};
    // Stands still, so the time in the name of a file set aside is known beforehand; see
    // asideName.
    test::ManualClock _clock{QDateTime(QDate(2025, 3, 9), QTime(10, 5), Qt::UTC)};
    test::FakeBackend _backend;
    InMemoryCredentialStore _memoryCredentials;
    std::unique_ptr<InMemoryPreferencesBackend> _preferencesBackend;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<NetworkApiClient> _api;
    std::unique_ptr<AuthRepository> _auth;
};

// --- pairing ---------------------------------------------------------------

TEST_F(AuthRepositoryTest, PairingSendsTheTrimmedSubdomainAndStoresTheDefaultStation)
{
    // All three inputs carry blanks or a tab at the ends; the body and the headers below show them
    // trimmed.
    const TenantLoginResponse response =
        test::await(_auth->loginTenant(" owner@karahicorner.test ", " devpass123 ", "  karahicorner \t"));

    EXPECT_EQ(response.tenantId, 12);
    const auto requests = _backend.requestsTo("POST", "/auth/login");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].headers.value("host"), onBaseDomain("karahicorner"));
    EXPECT_EQ(requests[0].headers.value("x-tenant-host"), onBaseDomain("karahicorner"));
    EXPECT_EQ(requests[0].headers.value("x-tenant-subdomain"), "karahicorner");
    // Compared as text, so the order of the keys is fixed as well.
    EXPECT_EQ(requests[0].body,
              R"({"login":"owner@karahicorner.test","password":"devpass123","subdomain":"karahicorner"})");

    EXPECT_TRUE(_config->hasTenant());
    EXPECT_EQ(_config->deviceToken(), "dvt_karahicorner_7f3a91c2");
    EXPECT_EQ(_config->tenantId(), 12);
    EXPECT_EQ(_config->tenantName(), "Karahi Corner");
    EXPECT_EQ(_config->tenantSubdomain(), "karahicorner");
    EXPECT_EQ(_config->locationId(), 1);
    EXPECT_EQ(_config->activeLocationName(), "Gulberg Branch");
    EXPECT_EQ(_config->terminalId(), "1");
    EXPECT_EQ(_config->activeTerminalName(), "Front Counter");
}

TEST_F(AuthRepositoryTest, PairingWithADottedSubdomainOnTheBuiltInDomainUsesItAsTheHost)
{
    // A full host on the built-in domain is taken as it is: the base domain is not added a second
    // time, and the whole host, not its first label, goes out as the subdomain.
    const QString host = onBaseDomain("karahicorner");

    test::await(_auth->loginTenant("owner@karahicorner.test", "devpass123", " " + host + " "));

    const auto requests = _backend.requestsTo("POST", "/auth/login");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].headers.value("host"), host);
    EXPECT_EQ(requests[0].headers.value("x-tenant-host"), host);
    EXPECT_EQ(requests[0].headers.value("x-tenant-subdomain"), host);
    EXPECT_EQ(requests[0].json().at("subdomain"), host.toStdString());
    // The reply's subdomain is stored, not the typed one.
    EXPECT_EQ(_config->tenantSubdomain(), "karahicorner");
}

struct InvalidSubdomainCase {
    const char* name;
    QString subdomain;
};

void PrintTo(const InvalidSubdomainCase& invalidCase, std::ostream* out)
{
    *out << invalidCase.name;
}

class InvalidSubdomains : public AuthRepositoryTest, public ::testing::WithParamInterface<InvalidSubdomainCase> { };

// The check happens on the terminal. No request of any route may be recorded, and no tenant may be
// stored.
TEST_P(InvalidSubdomains, AreRefusedBeforeAnyRequestCarriesThePassword)
{
    const ApiException error =
        test::failureOf(_auth->loginTenant("owner@karahicorner.test", "devpass123", GetParam().subdomain));

    EXPECT_EQ(error.message(), invalidSubdomain);
    EXPECT_TRUE(_backend.requests().isEmpty());
    EXPECT_FALSE(_config->hasTenant());
    EXPECT_EQ(_config->tenantId(), std::nullopt);
}

// "label of 64" is one character past the DNS limit of 63, a length the next test shows being
// sent. The last two cases contain the built-in domain but are no host under it: one has more
// labels after it, the other lacks the dot before it.
INSTANTIATE_TEST_SUITE_P(
    Pairing, InvalidSubdomains,
    ::testing::Values(InvalidSubdomainCase{"empty", "   "}, InvalidSubdomainCase{"blank inside", "karahi corner"},
                      InvalidSubdomainCase{"underscore", "karahi_corner"},
                      InvalidSubdomainCase{"slash and path", "karahicorner/evil"},
                      InvalidSubdomainCase{"port", "karahicorner:8443"},
                      InvalidSubdomainCase{"user info", "owner@karahicorner"},
                      InvalidSubdomainCase{"non-ascii letter", QStringLiteral("karahic\u00f6rner")},
                      InvalidSubdomainCase{"label of 64", QString(64, QLatin1Char('a'))},
                      InvalidSubdomainCase{"empty label", "karahi..corner." + AppEnv::baseDomain()},
                      InvalidSubdomainCase{"trailing dot", onBaseDomain("karahicorner") + "."},
                      InvalidSubdomainCase{"leading dot", "." + AppEnv::baseDomain()},
                      InvalidSubdomainCase{"host elsewhere", "karahicorner.evil.example"},
                      InvalidSubdomainCase{"built-in domain as a prefix",
                                           onBaseDomain("karahicorner") + ".evil.example"},
                      InvalidSubdomainCase{"built-in domain without a label boundary", "evil" + AppEnv::baseDomain()}),
    test::paramCaseName<InvalidSubdomainCase>);

TEST_F(AuthRepositoryTest, PairingAtTheLongestLabelIsSent)
{
    // The back end knows no such restaurant; what matters is that it was asked.
    EXPECT_EQ(
        test::failureOf(_auth->loginTenant("owner@karahicorner.test", "devpass123", QString(63, QLatin1Char('k'))))
            .status(),
        404);

    EXPECT_EQ(_backend.requestsTo("POST", "/auth/login").size(), 1);
}

struct StationChoiceCase {
    const char* name;
    Json reply;
    qint64 locationId;
    QString locationName;
    QString terminalId;
    QString terminalName;
    QString subdomain;
    // What hasTenant gives afterwards; it takes more than a tenant id in the reply, as the case
    // without a token shows.
    bool isPaired;
};

void PrintTo(const StationChoiceCase& choiceCase, std::ostream* out)
{
    *out << choiceCase.name;
}

class StationChoice : public AuthRepositoryTest, public ::testing::WithParamInterface<StationChoiceCase> { };

TEST_P(StationChoice, FollowsTheReplysDefaults)
{
    const StationChoiceCase& choice = GetParam();
    _backend.setReply("POST", "/auth/login", test::jsonReply(200, {{"success", true}, {"data", choice.reply}}));

    test::await(_auth->loginTenant("owner@karahicorner.test", "devpass123", "karahicorner"));

    EXPECT_EQ(_config->locationId(), choice.locationId);
    EXPECT_EQ(_config->activeLocationName(), choice.locationName);
    EXPECT_EQ(_config->terminalId(), choice.terminalId);
    EXPECT_EQ(_config->activeTerminalName(), choice.terminalName);
    EXPECT_EQ(_config->tenantSubdomain(), choice.subdomain);
    EXPECT_EQ(_config->hasTenant(), choice.isPaired);
}

// Location 3 marks its second terminal as default and location 4 marks none, so the two rules,
// default terminal and first terminal, can be told apart.
const Json twoLocations = Json::parse(R"([
    {"id":3,"name":"Johar Town","terminals":[{"id":31,"name":"Takeaway"},{"id":32,"name":"Hall","is_default":true}]},
    {"id":4,"name":"DHA","terminals":[{"id":41,"name":"Counter A"},{"id":42,"name":"Counter B"}]}])");

// Default location 4 marks no terminal, so its first, 41, is taken. The unknown location 9 falls
// back to the first location, 3, and there the marked terminal 32 goes before the first, 31. A
// reply without locations gives location 1 and terminal "1" under built-in names; its tenant has
// no subdomain, so "bare" is stored and not the one typed in.
INSTANTIATE_TEST_SUITE_P(Pairing, StationChoice,
                         ::testing::Values(StationChoiceCase{"default location and its default terminal",
                                                             {{"token", "dvt_1"},
                                                              {"tenant", {{"id", 12}, {"subdomain", "karahicorner"}}},
                                                              {"locations", twoLocations},
                                                              {"default_location_id", 4}},
                                                             4,
                                                             "DHA",
                                                             "41",
                                                             "Counter A",
                                                             "karahicorner",
                                                             true},
                                           StationChoiceCase{"unknown default location takes the first",
                                                             {{"token", "dvt_1"},
                                                              {"tenant", {{"id", 12}, {"subdomain", "karahicorner"}}},
                                                              {"locations", twoLocations},
                                                              {"default_location_id", 9}},
                                                             3,
                                                             "Johar Town",
                                                             "32",
                                                             "Hall",
                                                             "karahicorner",
                                                             true},
                                           StationChoiceCase{"no locations and no token",
                                                             {{"tenant", {{"id", 12}}}},
                                                             1,
                                                             "Default Branch",
                                                             "1",
                                                             "Main Counter Register",
                                                             "bare",
                                                             false}),
                         test::paramCaseName<StationChoiceCase>);

TEST_F(AuthRepositoryTest, RefusedPairingStoresNothing)
{
    const ApiException error = test::failureOf(_auth->loginTenant("owner@karahicorner.test", "wrong", "karahicorner"));

    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.message(), "Invalid login or password.");
    EXPECT_FALSE(_config->hasTenant());
    EXPECT_EQ(_config->tenantId(), std::nullopt);
}

// Runs against the Secret Service of the private session that scripts/test opens.
TEST_F(AuthRepositoryTest, PairingKeepsTheDeviceTokenInThePlatformCredentialStore)
{
    // The platform's store is reached over the session bus, so without one the test is skipped and
    // does not count as failed.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "no session bus; scripts/test runs this inside one with an unlocked keyring";
    }
    const QString service = QStringLiteral("kestro_pos_auth_repository_test");
    KeychainCredentialStore keychain(service);
    // Replaces the terminal the constructor built on the in-memory store; pairing has to come
    // after this.
    start(keychain);

    test::await(_auth->loginTenant("owner@karahicorner.test", "devpass123", "karahicorner"));

    // A second store object on the same service, so the token it reads has really been saved and
    // is not a value remembered by the first.
    KeychainCredentialStore freshStore(service);
    EXPECT_EQ(test::await(freshStore.read("pos_device_token")), "dvt_karahicorner_7f3a91c2");
    EXPECT_FALSE(_preferences->containsKey("pos_device_token"));
    EXPECT_TRUE(_config->hasTenant());

    test::await(_auth->logoutTenant());

    EXPECT_EQ(test::await(freshStore.read("pos_device_token")), std::nullopt);
    EXPECT_FALSE(_config->hasTenant());
}

// --- one restaurant per local database ----------------------------------------

// Where a file of restaurant 99 goes when this terminal pairs another at the clock's time.
const QString asideName = QStringLiteral("kestro_pos_local-tenant99-20250309T100500000Z.db");

// Pairing in these tests gives restaurant 12, so an id of 99 stands for another restaurant and 12
// for the same one.
struct DatabaseOwnerCase {
    const char* name;
    std::optional<qint64> cachedTenantId;    // the cached settings' "tenant_id"
    std::optional<qint64> bootstrapTenantId; // the cached bootstrap's tenant
    bool isSetAside;
};

void PrintTo(const DatabaseOwnerCase& ownerCase, std::ostream* out)
{
    *out << ownerCase.name;
}

class DatabaseOwner : public AuthRepositoryTest, public ::testing::WithParamInterface<DatabaseOwnerCase> {
protected:
    QDir databases() const { return QFileInfo(LocalDatabaseService::filePath()).dir(); }

    // A file of the case's restaurant holding a sale the back end never took.
    void fillFile(const DatabaseOwnerCase& ownerCase)
    {
        // This one row is what the log line about records never taken counts, and what
        // getPendingCount finds when the file stays in use.
        test::await(_outbox.enqueue("order_create", "pos_1741496700000_2", Json{{"order_id", 0}}));
        auto job = [ownerCase](Db& database) {
            const QString insert =
                QStringLiteral("INSERT INTO cached_settings (key, value_json, updated_at) VALUES (?, ?, '')");
            // An id the case leaves out writes no row, so the setting is absent and not merely
            // empty.
            if (ownerCase.cachedTenantId) {
                database.exec(insert, {QStringLiteral("tenant_id"), QString::number(*ownerCase.cachedTenantId)});
            }
            if (ownerCase.bootstrapTenantId) {
                const Json bootstrap{{"tenant", {{"id", *ownerCase.bootstrapTenantId}}}};
                database.exec(insert, {QStringLiteral("bootstrap"), QString::fromStdString(bootstrap.dump())});
            }
        };
        test::await(_database.run(_database, std::move(job)));
        // Everything in the file itself, none of it left in the -wal.
        auto checkpoint = [](Db& database) { database.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); };
        // In TRUNCATE mode SQLite moves the write-ahead log into the database file and cuts the
        // log to zero length.
        test::await(_database.run(_database, std::move(checkpoint)));
        // Closed last, after both jobs, so the bytes the test reads next are settled.
        test::await(_database.close());
    }
};

TEST_P(DatabaseOwner, AnotherRestaurantsFileIsSetAsideUntouchedAndAFreshOneStarts)
{
    const DatabaseOwnerCase& ownerCase = GetParam();
    fillFile(ownerCase);
    const QByteArray before = test::fileBytes(LocalDatabaseService::filePath());
    ASSERT_FALSE(before.isEmpty());
    test::LogCapture log;

    test::await(_auth->loginTenant("owner@karahicorner.test", "devpass123", "karahicorner"));

    EXPECT_EQ(_config->tenantId(), 12);
    // The dash after the base name limits the search to files with a suffix, leaving out the file
    // in use.
    const QStringList aside = databases().entryList({QStringLiteral("kestro_pos_local-*")}, QDir::Files);
    const QStringList neverTaken = log.linesContaining(QStringLiteral("holds 1 record(s) the back end never took"));
    // The file stays: nothing lies beside it, no warning is logged and the waiting sale is still
    // there. The checks after this block are for a file that was moved.
    if (!ownerCase.isSetAside) {
        EXPECT_TRUE(aside.isEmpty()) << aside.join(u' ').toStdString();
        EXPECT_TRUE(neverTaken.isEmpty());
        EXPECT_EQ(test::await(_outbox.getPendingCount()), 1) << "the file stays in use";
        return;
    }
    ASSERT_TRUE(aside.contains(asideName)) << aside.join(u' ').toStdString();
    const QStringList beside{asideName, asideName + QStringLiteral("-wal"), asideName + QStringLiteral("-shm")};
    for (const QString& name : aside) {
        EXPECT_TRUE(beside.contains(name)) << name.toStdString();
        // Qt reports the current user's rights next to the owner's. They are masked out, and what
        // remains has to be read and write for the owner, with nothing for group or others.
        EXPECT_EQ(QFile::permissions(databases().filePath(name)) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            << name.toStdString();
    }
    const QString asidePath = databases().filePath(asideName);
    EXPECT_EQ(test::fileBytes(asidePath), before);
    EXPECT_EQ(neverTaken.size(), 1) << log.lines().join(u'\n').toStdString();
    // The database now in use is a new one: it names no restaurant and has no waiting row.
    EXPECT_EQ(test::await(_settings.getCachedTenantId()), std::nullopt);
    EXPECT_EQ(test::await(_outbox.getPendingCount()), 0);
    // Compared once more after the queries above, which therefore went to the new file.
    EXPECT_EQ(test::fileBytes(asidePath), before) << "never read again";
}

// The id in the settings goes before the one in the bootstrap: with 12 in the settings, the 99 in
// the bootstrap does not count. Where neither names a restaurant, the file is kept in use.
INSTANTIATE_TEST_SUITE_P(
    Pairing, DatabaseOwner,
    ::testing::Values(DatabaseOwnerCase{"settings name another restaurant", 99, std::nullopt, true},
                      DatabaseOwnerCase{"only the bootstrap names another restaurant", std::nullopt, 99, true},
                      DatabaseOwnerCase{"settings name this restaurant over the bootstrap", 12, 99, false},
                      DatabaseOwnerCase{"nothing names a restaurant", std::nullopt, std::nullopt, false}),
    test::paramCaseName<DatabaseOwnerCase>);

TEST_F(DatabaseOwner, AFailedSetAsideFailsThePairingAndStoresNothing)
{
    fillFile({"another restaurant", 99, std::nullopt, true});
    const QString taken = databases().filePath(asideName);
    // An empty file already under the target name makes the move fail. It must not be overwritten,
    // which the last check confirms by finding it still empty.
    QFile blocker(taken);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const DatabaseError error =
        test::failureOf<DatabaseError>(_auth->loginTenant("owner@karahicorner.test", "devpass123", "karahicorner"));

    EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Could not set the local database aside")))
        << error.what();
    EXPECT_FALSE(_config->hasTenant());
    EXPECT_EQ(test::await(_settings.getCachedTenantId()), 99) << "the file stays in use";
    EXPECT_TRUE(test::fileBytes(taken).isEmpty());
}

// --- staff sign-in -----------------------------------------------------------

TEST_F(AuthRepositoryTest, PinSignInStoresTheStaffMemberOfTheReply)
{
    // The blanks around the PIN are trimmed before it is sent; the staff id goes as a number.
    const StaffSession session = test::await(_auth->loginPin(" 1234 ", 7));

    const auto requests = _backend.requestsTo("POST", "/auth/pin");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].body, R"({"pin":"1234","staff_id":7})");
    EXPECT_TRUE(session.token.startsWith("stf_7_"));
    EXPECT_EQ(_config->staffToken(), session.token);
    EXPECT_EQ(_config->staffId(), 7);
    EXPECT_EQ(_config->staffName(), "Bilal Ahmed");
    EXPECT_EQ(_config->staffRole(), "Cashier");

    // The same staff id 7 is asked for, but the reply names member 9. Id, name and role all have
    // to come from the reply.
    _backend.setReply(
        "POST", "/auth/pin",
        test::jsonReply(
            200,
            {{"success", true},
             {"data", {{"token", "stf_9_x"}, {"staff", {{"id", 9}, {"name", "Ali"}, {"role", "Manager"}}}}}}));
    test::await(_auth->loginPin("1234", 7));

    EXPECT_EQ(_config->staffId(), 9);
    EXPECT_EQ(_config->staffName(), "Ali");
    EXPECT_EQ(_config->staffRole(), "Manager");

    test::await(_auth->logout());

    EXPECT_EQ(_config->staffId(), std::nullopt);
    EXPECT_FALSE(_config->isAuthenticatedStaff());
}

TEST_F(AuthRepositoryTest, WrongPinIsA401AndStoresNothing)
{
    const ApiException error = test::failureOf(_auth->loginPin("9999", 7));

    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(_config->staffId(), std::nullopt);
    EXPECT_EQ(_config->staffToken(), std::nullopt);
}

// --- bootstrap and stations -------------------------------------------------

TEST_F(AuthRepositoryTest, BootstrapIsUnwrappedAndTheServerLocationWins)
{
    // The result is the content of "data": tenant_id is found at the top level.
    const Json seed = test::await(_auth->getBootstrap());
    EXPECT_EQ(seed.at("tenant_id"), 12);
    EXPECT_EQ(seed.at("location").at("name"), "Gulberg Branch");
    const auto requests = _backend.requestsTo("GET", "/bootstrap");
    ASSERT_EQ(requests.size(), 1);
    // Before any pairing the terminal counts as location 1 and "TERM-01", and the request carries
    // both.
    EXPECT_EQ(requests[0].headers.value("x-location-id"), "1");
    EXPECT_EQ(requests[0].headers.value("x-terminal-id"), "TERM-01");

    _backend.setReply(
        "GET", "/bootstrap",
        test::jsonReply(200, {{"success", true}, {"data", {{"location", {{"id", 5}, {"name", "Model Town"}}}}}}));
    // Asks with location 1, while the reply names location 5; the config has to follow the reply.
    test::await(_auth->getBootstrap(1, 1));

    EXPECT_EQ(_config->locationId(), 5);
}

TEST_F(AuthRepositoryTest, BootstrapThatIsNotAnObjectFails)
{
    // An array has no members to look up by name, so the JSON library throws type_error, which is
    // passed on.
    _backend.setReply("GET", "/bootstrap", test::jsonReply(200, Json::array({1, 2})));

    EXPECT_THROW(test::await(_auth->getBootstrap()), Json::type_error);
}

struct SwitchCase {
    const char* name;
    // A function and not a reply, so the reply is built when the test runs; dropped and
    // lateBeyondTimeout fit in as they are.
    std::function<test::ScriptedReply()> reply;
    bool isRefused;
};

void PrintTo(const SwitchCase& switchCase, std::ostream* out)
{
    *out << switchCase.name;
}

class StationSwitch : public AuthRepositoryTest, public ::testing::WithParamInterface<SwitchCase> { };

TEST_P(StationSwitch, IsStoredUnlessTheBackEndRefusesTheStaffMember)
{
    _backend.setReply("POST", "/system/switch-location", GetParam().reply());

    // Kept as a task, because the two branches await it differently: one expects the exception,
    // the other the stored station.
    auto switching = _auth->switchStation(2, "Model Town", "Patio Register", 21);
    if (GetParam().isRefused) {
        EXPECT_THROW(test::await(std::move(switching)), ApiException);
        EXPECT_EQ(_config->locationId(), 1);
        EXPECT_EQ(_config->terminalId(), "TERM-01");
        EXPECT_EQ(_config->activeLocationName(), "");
    } else {
        test::await(std::move(switching));
        EXPECT_EQ(_config->locationId(), 2);
        EXPECT_EQ(_config->activeLocationName(), "Model Town");
        EXPECT_EQ(_config->terminalId(), "21");
        EXPECT_EQ(_config->activeTerminalName(), "Patio Register");
    }
    // The HTTP stack may send a dropped request once more.
    const auto requests = _backend.requestsTo("POST", "/system/switch-location");
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last().body, R"({"location_id":2})");
}

// 401 and 403 stop the switch. Every other outcome in the table, from 404 to no answer in time,
// still stores the station, so a terminal can change station while the back end is failing.
INSTANTIATE_TEST_SUITE_P(Stations, StationSwitch,
                         ::testing::Values(SwitchCase{"accepted",
                                                      [] {
                                                          return test::jsonReply(200, {{"success", true}});
                                                      },
                                                      false},
                                           SwitchCase{"unauthorised", [] { return refusal(401); }, true},
                                           SwitchCase{"forbidden", [] { return refusal(403); }, true},
                                           SwitchCase{"not found", [] { return refusal(404); }, false},
                                           SwitchCase{"unprocessable", [] { return refusal(422); }, false},
                                           SwitchCase{"server error", [] { return refusal(500); }, false},
                                           SwitchCase{"dropped", dropped, false},
                                           SwitchCase{"timeout", lateBeyondTimeout, false}),
                         test::paramCaseName<SwitchCase>);

TEST_F(AuthRepositoryTest, StationSwitchWithNoBackEndStillStoresTheStation)
{
    pointAtClosedPort();

    test::await(_auth->switchStation(2, "Model Town", "Patio Register", 21));

    EXPECT_EQ(_config->locationId(), 2);
    EXPECT_EQ(_config->terminalId(), "21");
}

TEST_F(AuthRepositoryTest, LocationListGivesOnlyTheCurrentLocationTheBootstrapTerminals)
{
    // Location 1 has terminals of its own. Location 2 is the current one and takes the bootstrap's
    // terminals 21 and 22. Location 3 has an empty list and gets the fallback terminal; its
    // location_name is not read, so it is called "Branch". The entry without an id becomes 1.
    _backend.setReply("GET", "/bootstrap", test::jsonReply(200, {{"success", true}, {"data", Json::parse(R"({
        "location": {"id": 2},
        "available_locations": [
            {"id": 1, "name": "Gulberg Branch", "terminals": [{"id": 11, "name": "Front", "is_default": true}]},
            {"id": 2, "name": "Model Town"},
            {"id": 3, "location_name": "DHA", "terminals": []},
            {"name": "No Id"}],
        "terminals": [{"id": 21, "name": "Patio"}, {"id": 22, "name": "Hall", "is_default": true}]})")}}));

    const QList<AvailableLocation> locations = test::await(_auth->getAvailableLocations());

    const QList<AvailableLocation> expected{
        {1, "Gulberg Branch", {{11, "Front", true}}},
        {2, "Model Town", {{21, "Patio", false}, {22, "Hall", true}}},
        {3, "Branch", {AvailableTerminal::fallback()}},
        {1, "No Id", {AvailableTerminal::fallback()}},
    };
    EXPECT_EQ(locations, expected);
    EXPECT_EQ(_config->locationId(), 2);
}

// --- manager PIN ---------------------------------------------------------------

TEST_F(AuthRepositoryTest, ManagerPinCheckedByTheBackEnd)
{
    const ManagerAuthorizationResult result =
        test::await(_auth->authorizeManagerPin(" " + sanaPin + " ", "void_order"));

    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.managerId, 3);
    EXPECT_EQ(result.managerName, "Sana Raza");
    EXPECT_EQ(result.reasonCode, "void_order");
    const auto requests = _backend.requestsTo("POST", "/auth/manager-pin");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].body, R"({"pin":"482913","action_type":"void_order"})");

    // A 200 with success false is a result and no exception.
    _backend.setReply("POST", "/auth/manager-pin", test::jsonReply(200, {{"success", false}}));
    EXPECT_FALSE(test::await(_auth->authorizeManagerPin(sanaPin, "void_order")).success);
}

class RefusedManagerPin : public AuthRepositoryTest, public ::testing::WithParamInterface<int> { };

// The cache would accept this PIN: a refusal must never reach it.
TEST_P(RefusedManagerPin, NeverPassesThroughTheOfflineCheck)
{
    cacheSeedBootstrap();
    const int status = GetParam();
    _backend.setReply("POST", "/auth/manager-pin", refusal(status));

    // A 401 says the PIN is wrong and becomes a plain invalidPin result; the other statuses reach
    // the caller as an ApiException with their number.
    if (status == 401) {
        EXPECT_EQ(test::await(_auth->authorizeManagerPin(sanaPin, "refund")), ManagerAuthorizationResult::invalidPin());
    } else {
        EXPECT_EQ(test::failureOf(_auth->authorizeManagerPin(sanaPin, "refund")).status(), status);
    }
}

INSTANTIATE_TEST_SUITE_P(ManagerPin, RefusedManagerPin, ::testing::Values(401, 403, 423, 429, 400));

struct UnreachableCase {
    const char* name;
    std::function<test::ScriptedReply()> reply; // none: nothing listens at all
};

void PrintTo(const UnreachableCase& unreachable, std::ostream* out)
{
    *out << unreachable.name;
}

class UnreachableBackEnd : public AuthRepositoryTest, public ::testing::WithParamInterface<UnreachableCase> { };

TEST_P(UnreachableBackEnd, LetsACachedManagerPinThroughAndRefusesAnyOther)
{
    // Comes first because the seed is fetched from the back end, which is out of reach later on.
    cacheSeedBootstrap();
    if (GetParam().reply) {
        _backend.setReply("POST", "/auth/manager-pin", GetParam().reply());
    } else {
        pointAtClosedPort();
    }

    const ManagerAuthorizationResult manager = test::await(_auth->authorizeManagerPin(sanaPin, "refund"));
    // Compared as a whole, so fields not set here must keep their defaults.
    ManagerAuthorizationResult expected;
    expected.success = true;
    expected.managerId = 3;
    expected.managerName = "Sana Raza";
    EXPECT_EQ(manager, expected);

    EXPECT_EQ(test::await(_auth->authorizeManagerPin("111111", "refund")), ManagerAuthorizationResult::invalidPin());
    // A cashier's PIN matches a cashier's hash, never a manager's.
    EXPECT_EQ(test::await(_auth->authorizeManagerPin("1234", "refund")), ManagerAuthorizationResult::invalidPin());
    // Offline the PIN is checked as typed, untrimmed.
    EXPECT_EQ(test::await(_auth->authorizeManagerPin(" " + sanaPin, "refund")),
              ManagerAuthorizationResult::invalidPin());
}

// A 200 whose body cannot be read as JSON counts as no answer, like a 5xx, a dropped connection or
// a timeout, and leads to the offline check.
INSTANTIATE_TEST_SUITE_P(
    ManagerPin, UnreachableBackEnd,
    ::testing::Values(UnreachableCase{"server error", [] { return refusal(500); }},
                      UnreachableCase{"unavailable", [] { return refusal(503); }}, UnreachableCase{"dropped", dropped},
                      UnreachableCase{"timeout", lateBeyondTimeout},
                      UnreachableCase{"malformed success", [] { return rawReply("{\"success\":"); }},
                      UnreachableCase{"text success", [] { return rawReply("OK", "text/plain"); }},
                      UnreachableCase{"connection refused", nullptr}),
    test::paramCaseName<UnreachableCase>);

TEST_F(AuthRepositoryTest, OfflineManagerCheckUsesTheStoredTenantFirst)
{
    cacheSeedBootstrap();
    // The database keeps the bootstrap cached just before, while the new preferences name tenant
    // 13.
    start(_memoryCredentials, {{"pos_tenant_id", 13}});
    // After start, which points the terminal back at the fake back end.
    pointAtClosedPort();

    // Hashes were made for tenant 12; a terminal paired with 13 cannot match them.
    EXPECT_EQ(test::await(_auth->authorizeManagerPin(sanaPin, "refund")), ManagerAuthorizationResult::invalidPin());
}

// --- remote approvals ---------------------------------------------------------

TEST_F(AuthRepositoryTest, RemoteApprovalIsCreatedPolledUntilApprovedAndCancelled)
{
    // The arguments are module, action type, details, manager id and amount, in that order, as the
    // body below shows; module and details have the same text here.
    const Json created =
        test::await(_auth->createRemoteApproval("Void Order #1004", "void_order", "Void Order #1004", 3, 0.0));

    EXPECT_EQ(created, Json({{"success", true}, {"approval_id", 314}, {"expires_in_seconds", 120}}));
    const auto requests = _backend.requestsTo("POST", "/approvals");
    ASSERT_EQ(requests.size(), 1);
    // The amount goes out as 0.0, a decimal even when it is zero, and the text comparison fixes
    // the order of the keys.
    EXPECT_EQ(requests[0].body,
              R"({"action_type":"void_order","action_module":"Void Order #1004",)"
              R"("impact_amount":0.0,"context_details":"Void Order #1004","manager_id":3})");

    // The fake back end answers pending twice and approved the third time, so the order and number
    // of these calls matter.
    EXPECT_EQ(test::await(_auth->getApprovalStatus(314)).at("status"), "pending");
    EXPECT_EQ(test::await(_auth->getApprovalStatus(314)).at("status"), "pending");
    const Json approved = test::await(_auth->getApprovalStatus(314));
    EXPECT_EQ(approved.at("status"), "approved");
    EXPECT_EQ(approved.at("manager_id"), 3);
    EXPECT_EQ(approved.at("manager_name"), "Sana Raza");
    // The approval then stands in for the manager's PIN.
    EXPECT_TRUE(test::await(_auth->authorizeManagerPin("REMOTE_314", "void_order")).success);

    // An unknown approval gives false when cancelled but throws with 404 when its status is asked
    // for.
    EXPECT_TRUE(test::await(_auth->cancelApproval(314)));
    EXPECT_FALSE(test::await(_auth->cancelApproval(999)));
    EXPECT_EQ(test::failureOf(_auth->getApprovalStatus(999)).status(), 404);
}

// Not reaching the back end is reported as false as well, not as an exception.
TEST_F(AuthRepositoryTest, CancellingWithNoBackEndYieldsFalse)
{
    pointAtClosedPort();

    EXPECT_FALSE(test::await(_auth->cancelApproval(314)));
}

} // namespace
