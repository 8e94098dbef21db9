/*
 * Exercises TerminalConfigService against two in-memory stores: a preferences backend for plain
 * values and a credential store for tokens. The fixture seeds both stores, then creates the
 * service, whose start-up moves, drops or keeps what it finds. Tests then pair, sign in or unpair
 * through the service and compare the stored contents as well as the getters, so a value left
 * behind shows up as well as a missing one. The credential store can be told to be absent or to
 * refuse, which covers failing paths, while small recorders catch change signals and Qt warnings.
 */
#include "core/config/terminal_config_service.h"

#include "core/config/app_env.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/keychain_credential_store.h"
#include "core/storage/preferences_store.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/tenant_host.h"

#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// tokens() looks up these keys and no others, so a token kept under a new key stays unseen by the
// comparisons until it is added here.
const QStringList tokenKeys = {"pos_device_token", "pos_staff_token"};

// The built-in API URL moved to another port and path, optionally another scheme.
std::string builtInHostUrl(const char* scheme, int port, const char* path)
{
    // Starting from the built-in URL keeps its host, whatever the environment sets. With "https",
    // 8443 and "/v2" the result is https, that host, port 8443 and path /v2.
    QUrl url(AppEnv::apiBaseUrl());
    url.setScheme(QString::fromLatin1(scheme));
    url.setPort(port);
    url.setPath(QString::fromLatin1(path));
    return url.toString().toStdString();
}

// An in-memory credential store that can be missing altogether, refuse writes
// or refuse to read one item.
class ScriptedCredentialStore : public CredentialStore {
public:
    // Makes read, write and remove throw CredentialStoreUnavailable, ahead of the two narrower
    // refusals below.
    bool isMissing = false;
    // Affects write alone: items already held can still be read and removed.
    bool refusesWrites = false;
    // The one key whose read throws; other keys still read normally.
    QString refusedRead;

    // As a coroutine it keeps its own copy of the key, and whatever it throws reaches the caller
    // when the task is awaited, not at the call.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Checked first, so a store that is both missing and refusing reports itself as missing.
        _requirePresent();
        if (key == refusedRead) {
            throw CredentialStoreError("read refused");
        }
        co_return co_await _items.read(key);
    }

    QCoro::Task<> write(QString key, QString value) override
    {
        _requirePresent();
        if (refusesWrites) {
            throw CredentialStoreError("write refused");
        }
        co_await _items.write(key, value);
    }

    QCoro::Task<> remove(QString key) override
    {
        _requirePresent();
        co_await _items.remove(key);
    }

    // Every token item held, as a JSON object.
    Json tokens()
    {
        // Reads _items directly instead of going through read(), so a test can inspect what is
        // held even while isMissing or refusedRead is set. A key with no item is left out of the
        // object; an item holding an empty string is kept as "".
        Json result = Json::object();
        for (const QString& key : tokenKeys) {
            if (const auto value = test::await(_items.read(key))) {
                result[key.toStdString()] = value->toStdString();
            }
        }
        return result;
    }

private:
    // Shared by the three overrides, which call it before they touch _items. The flag is looked at
    // on each call, so a test may flip it at any point.
    void _requirePresent() const
    {
        if (isMissing) {
            throw CredentialStoreUnavailable("no Secret Service");
        }
    }

    // Holds the real items. The flags above never alter it, so a refused write leaves the earlier
    // value in place.
    InMemoryCredentialStore _items;
};

// Counts warnings while alive.
class WarningCounter {
public:
    // Takes over Qt's process-wide message handler and keeps the one it replaced. Messages sent
    // while the counter lives are not passed on, so they do not appear in the test output.
    WarningCounter() { _previous = qInstallMessageHandler(&WarningCounter::_handle); }
    ~WarningCounter() { qInstallMessageHandler(_previous); }
    // A copy would put the previous handler back a second time when destroyed, possibly over a
    // handler installed since.
    WarningCounter(const WarningCounter&) = delete;
    WarningCounter& operator=(const WarningCounter&) = delete;

    static int count() { return _count; }

private:
    // Static because Qt takes a plain function pointer with no object attached. Debug, info and
    // critical messages are swallowed without being counted.
    static void _handle(QtMsgType type, const QMessageLogContext&, const QString&)
    {
        if (type == QtWarningMsg) {
            ++_count;
        }
    }

    // Static so that the handler, which has no counter object to reach, can add to it.
    static inline int _count = 0;
    QtMessageHandler _previous = nullptr;
};

// Gives each test fresh stores and a service built on them. A test either calls start(), or calls
// store() and creates the service itself when creation is expected to fail.
class TerminalConfigServiceTest : public ::testing::Test {
protected:
    // Seeds first and creates second, so the service's start-up has already run over the seeded
    // values when this returns. With no arguments it is a first run with nothing stored.
    void start(Json preferences = Json::object(), Json credentials = Json::object())
    {
        store(std::move(preferences), std::move(credentials));
        _config = test::await(TerminalConfigService::create(*_preferences, _credentials));
    }

    // What an earlier run left in both stores.
    void store(Json preferences, Json credentials)
    {
        _backend = std::make_unique<InMemoryPreferencesBackend>(std::move(preferences));
        // Seeding goes through the scripted store, so isMissing and refusesWrites must still be
        // off when there are credentials to seed. With none the loop writes nothing, which is why
        // some tests can set those flags before start().
        for (const auto& [key, value] : credentials.items()) {
            test::await(
                _credentials.write(QString::fromStdString(key), QString::fromStdString(value.get<std::string>())));
        }
        _preferences = test::await(PreferencesStore::open(*_backend));
    }

    // What reached the preferences' backend, key order aside.
    nlohmann::json storedPreferences() const { return nlohmann::json(_backend->values()); }

    // Needs start() first. The padding around the texts is deliberate: " 3 " must come back as
    // "3". The location and terminal given here differ from what the tests later switch to, so
    // leftovers can be told apart.
    QCoro::Task<> pair(QString subdomain)
    {
        return _config->saveTenantSession({.deviceToken = " dvt_karahicorner_7f3a91c2 ",
                                           .locationId = 1,
                                           .locationName = " Gulberg Branch ",
                                           .subdomain = std::move(subdomain),
                                           .tenantId = 12,
                                           .tenantName = " Karahi Corner ",
                                           .terminalId = " 3 ",
                                           .terminalName = " Front Counter "});
    }

    // Members are destroyed in reverse order, so the service goes first, then the preferences it
    // was created on, then their backend and the credential store. Moving _config up would leave
    // it holding on to stores already gone.
    ScriptedCredentialStore _credentials;
    std::unique_ptr<InMemoryPreferencesBackend> _backend;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
};

// One row of the start-up table: both stores before and after. The expected objects are complete
// contents, so a row must also list the values that are meant to survive untouched.
struct StartupCase {
    const char* name;
    Json preferences;
    Json credentials;
    Json expectedPreferences;
    Json expectedCredentials;
    QString expectedServerUrl; // empty: the built-in URL
};

// GoogleTest finds this overload by the argument's type and prints the row's name for a failing
// case, instead of dumping the struct's bytes. The other case types below have one for the same
// reason.
void PrintTo(const StartupCase& startupCase, std::ostream* out)
{
    *out << startupCase.name;
}

class StartupCleanUp : public TerminalConfigServiceTest, public ::testing::WithParamInterface<StartupCase> { };

TEST_P(StartupCleanUp, LeavesOnlyValuesThatBelongToThisEnvironment)
{
    const StartupCase& expected = GetParam();

    start(expected.preferences, expected.credentials);

    // Both sides become plain nlohmann::json, whose objects sort their keys, so only keys and
    // values count and not the order they were written in.
    EXPECT_EQ(storedPreferences(), nlohmann::json(expected.expectedPreferences));
    EXPECT_EQ(nlohmann::json(_credentials.tokens()), nlohmann::json(expected.expectedCredentials));
    // Compared with the store itself, whose contents the line above has just pinned down. This
    // also covers rows without a token, where both sides are empty optionals.
    EXPECT_EQ(_config->deviceToken(), test::await(_credentials.read("pos_device_token")));
    EXPECT_EQ(_config->staffToken(), test::await(_credentials.read("pos_staff_token")));
    EXPECT_EQ(_config->serverUrl(),
              expected.expectedServerUrl.isEmpty() ? AppEnv::apiBaseUrl() : expected.expectedServerUrl);
}

const Json pairedPreferences = {{"pos_tenant_id", 12},
                                {"pos_tenant_subdomain", "karahicorner"},
                                {"pos_tenant_host", test::onBaseDomain("karahicorner")},
                                {"pos_tenant_name", "Karahi Corner"}};
const Json deviceToken = {{"pos_device_token", "dvt_1"}};
// What a foreign pairing leaves behind: the tenant's name, the station and the staff id stay,
// while the tenant's id, subdomain and host go. It serves both as part of the seed and as the
// expected result.
const Json stationAndStaff = {
    {"pos_tenant_name", "Karahi Corner"}, {"pos_location_id", 2}, {"pos_terminal_id", "3"}, {"pos_staff_id", 7}};

// Takes the base by value, so the shared constants stay unchanged. Where both objects have a key,
// the value from the second one wins.
Json with(Json base, const Json& more)
{
    for (const auto& [key, value] : more.items()) {
        base[key] = value;
    }
    return base;
}

// The override points at the built-in host, which would survive by itself, as a later row shows.
// Its removal therefore proves that it is dropped together with the foreign pairing and not for
// its own host.
Json foreignPairing(const std::string& host)
{
    return with(stationAndStaff,
                {{"pos_tenant_id", 12},
                 {"pos_tenant_subdomain", "karahicorner"},
                 {"pos_tenant_host", host},
                 {"pos_server_url", builtInHostUrl("https", 8443, "/api/pos/v1")}});
}

// The rows turn on close distinctions. Putting "evil" straight before the base domain gives a host
// that ends with the same text but has no dot in front, so it counts as foreign. A server override
// may change port and path but not scheme: https on 8443 stays, ftp on 21 goes. An empty override
// keeps its key yet yields the built-in URL. A token found in the preferences beats the stored
// item, so "dvt_new" replaces "dvt_old", and an offline staff token ends up in neither store.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupCleanUp,
    ::testing::Values(StartupCase{"tenant host on the base domain survives", pairedPreferences, deviceToken,
                                  pairedPreferences, deviceToken, ""},
                      StartupCase{"tenant host equal to the base domain in any case survives",
                                  {{"pos_tenant_host", AppEnv::baseDomain().toUpper().toStdString()}},
                                  deviceToken,
                                  {{"pos_tenant_host", AppEnv::baseDomain().toUpper().toStdString()}},
                                  deviceToken,
                                  ""},
                      StartupCase{"tenant host on another domain forgets the pairing and the override",
                                  foreignPairing("karahicorner.other.test"),
                                  {{"pos_device_token", "dvt_1"}, {"pos_staff_token", "stf_7"}},
                                  stationAndStaff,
                                  {{"pos_staff_token", "stf_7"}},
                                  ""},
                      StartupCase{"tenant host that only ends with the domain's text is foreign",
                                  foreignPairing("evil" + AppEnv::baseDomain().toStdString()), deviceToken,
                                  stationAndStaff, Json::object(), ""},
                      StartupCase{"server override on the built-in host survives on another port and path",
                                  {{"pos_server_url", builtInHostUrl("https", 8443, "/v2")}},
                                  Json::object(),
                                  {{"pos_server_url", builtInHostUrl("https", 8443, "/v2")}},
                                  Json::object(),
                                  QString::fromStdString(builtInHostUrl("https", 8443, "/v2"))},
                      StartupCase{"server override on another host is removed",
                                  {{"pos_server_url", "https://pos.other.test/api/pos/v1"}},
                                  Json::object(),
                                  Json::object(),
                                  Json::object(),
                                  ""},
                      StartupCase{"server override that is no URL is removed",
                                  {{"pos_server_url", "https://exa mple.test:x/"}},
                                  Json::object(),
                                  Json::object(),
                                  Json::object(),
                                  ""},
                      StartupCase{"server override on the built-in host with another scheme is removed",
                                  {{"pos_server_url", builtInHostUrl("ftp", 21, "/api/pos/v1")}},
                                  Json::object(),
                                  Json::object(),
                                  Json::object(),
                                  ""},
                      StartupCase{"empty server override serves the built-in URL",
                                  {{"pos_server_url", ""}},
                                  Json::object(),
                                  {{"pos_server_url", ""}},
                                  Json::object(),
                                  ""},
                      StartupCase{"offline staff token is dropped",
                                  Json::object(),
                                  {{"pos_device_token", "dvt_1"}, {"pos_staff_token", "offline_token_99"}},
                                  Json::object(),
                                  deviceToken,
                                  ""},
                      StartupCase{
                          "tokens left in the preferences move to the credential store, replacing items",
                          {{"pos_device_token", "dvt_new"}, {"pos_staff_token", "stf_7"}, {"pos_tenant_name", "K"}},
                          {{"pos_device_token", "dvt_old"}},
                          {{"pos_tenant_name", "K"}},
                          {{"pos_device_token", "dvt_new"}, {"pos_staff_token", "stf_7"}},
                          ""},
                      StartupCase{"offline staff token left in the preferences is moved and dropped",
                                  {{"pos_staff_token", "offline_token_5"}},
                                  Json::object(),
                                  Json::object(),
                                  Json::object(),
                                  ""}));

TEST_F(TerminalConfigServiceTest, AnEmptyStoreReadsAsTheDefaults)
{
    start();

    EXPECT_EQ(_config->serverUrl(), AppEnv::apiBaseUrl());
    EXPECT_EQ(_config->tenantId(), std::nullopt);
    EXPECT_EQ(_config->tenantSubdomain(), "");
    EXPECT_EQ(_config->tenantHost(), AppEnv::defaultTenantHost());
    EXPECT_EQ(_config->tenantName(), "");
    EXPECT_EQ(_config->deviceToken(), std::nullopt);
    EXPECT_FALSE(_config->hasTenant());
    // Location and terminal fall back to usable values, unlike the tenant and staff ids, which
    // read as absent.
    EXPECT_EQ(_config->locationId(), 1);
    EXPECT_EQ(_config->activeLocationName(), "");
    EXPECT_EQ(_config->terminalId(), "TERM-01");
    EXPECT_EQ(_config->activeTerminalName(), "");
    EXPECT_EQ(_config->staffToken(), std::nullopt);
    EXPECT_EQ(_config->staffId(), std::nullopt);
    EXPECT_EQ(_config->staffName(), std::nullopt);
    EXPECT_EQ(_config->staffRole(), std::nullopt);
    EXPECT_FALSE(_config->isAuthenticatedStaff());
    EXPECT_EQ(_config->effectiveBearerToken(), std::nullopt);

    // Written past the service on purpose: the getter picks up the new value at once, and the
    // default host stands in only for an absent key, not for an empty one.
    test::await(_preferences->setString("pos_tenant_host", ""));
    EXPECT_EQ(_config->tenantHost(), "");
}

// The subdomain as typed, padding included, and the subdomain and host expected in the
// preferences.
struct PairingCase {
    const char* name;
    QString subdomain;
    QString expectedSubdomain;
    QString expectedHost;
};

void PrintTo(const PairingCase& pairingCase, std::ostream* out)
{
    *out << pairingCase.name;
}

class Pairing : public TerminalConfigServiceTest, public ::testing::WithParamInterface<PairingCase> { };

TEST_P(Pairing, StoresTrimmedValuesAndDerivesTheHost)
{
    start();

    test::await(pair(GetParam().subdomain));

    // Comparing the complete preferences also proves that the device token was not written there;
    // it may appear only in the credential store, checked next.
    EXPECT_EQ(storedPreferences(),
              nlohmann::json({{"pos_tenant_id", 12},
                              {"pos_tenant_subdomain", GetParam().expectedSubdomain.toStdString()},
                              {"pos_tenant_host", GetParam().expectedHost.toStdString()},
                              {"pos_tenant_name", "Karahi Corner"},
                              {"pos_location_id", 1},
                              {"pos_active_location_name", "Gulberg Branch"},
                              {"pos_terminal_id", "3"},
                              {"pos_active_terminal_name", "Front Counter"}}));
    EXPECT_EQ(nlohmann::json(_credentials.tokens()),
              nlohmann::json({{"pos_device_token", "dvt_karahicorner_7f3a91c2"}}));
    EXPECT_TRUE(_config->hasTenant());
    EXPECT_EQ(_config->terminalId(), "3");
    // No staff member has signed in, so requests carry the device token.
    EXPECT_EQ(_config->effectiveBearerToken(), "dvt_karahicorner_7f3a91c2");
}

// The dot decides: " bare " is trimmed and placed on the base domain, while " pos.karahi.test " is
// trimmed and taken as the complete host.
INSTANTIATE_TEST_SUITE_P(Hosts, Pairing,
                         ::testing::Values(PairingCase{"bare subdomain", " bare ", "bare",
                                                       QString::fromStdString(test::onBaseDomain("bare"))},
                                           PairingCase{"subdomain with a dot is the host", " pos.karahi.test ",
                                                       "pos.karahi.test", "pos.karahi.test"}));

TEST_F(TerminalConfigServiceTest, AnOfflineSignInAfterAnOnlineOneLeavesNoStaffToken)
{
    start(Json::object(), deviceToken);
    test::await(_config->saveStaffSession({.token = "stf_7_ab", .staffId = 7, .name = "Bilal", .role = "Cashier"}));
    // Makes sure the online token was really in force, so its absence further down means it was
    // removed and not that it never arrived.
    ASSERT_EQ(_config->effectiveBearerToken(), "stf_7_ab");

    test::await(_config->saveStaffSession(
        {.token = "offline_token_1741", .staffId = 3, .name = "Sana Raza", .role = "Manager"}));

    // The offline token is not stored, and the earlier "stf_7_ab" must go too. Otherwise Sana
    // Raza's requests would be sent with Bilal's token.
    EXPECT_EQ(_config->staffToken(), std::nullopt);
    EXPECT_EQ(nlohmann::json(_credentials.tokens()), nlohmann::json(deviceToken));
    EXPECT_FALSE(_config->isAuthenticatedStaff());
    EXPECT_EQ(_config->effectiveBearerToken(), "dvt_1");
    // The person is still recorded after an offline sign-in, so a staff id alone does not mean
    // isAuthenticatedStaff().
    EXPECT_EQ(_config->staffId(), 3);
    EXPECT_EQ(_config->staffName(), "Sana Raza");
    EXPECT_EQ(_config->staffRole(), "Manager");
}

struct BearerCase {
    const char* name;
    Json credentials;
    std::optional<QString> expected;
};

void PrintTo(const BearerCase& bearerCase, std::ostream* out)
{
    *out << bearerCase.name;
}

class Bearer : public TerminalConfigServiceTest, public ::testing::WithParamInterface<BearerCase> { };

// The staff token wins when it is present and not empty: "dvt" with "stf" gives "stf", but "dvt"
// with "" falls back to "dvt". With neither token the result is an empty optional, not an empty
// string.
TEST_P(Bearer, IsTheUsableStaffTokenElseTheDeviceToken)
{
    start(Json::object(), GetParam().credentials);

    EXPECT_EQ(_config->effectiveBearerToken(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, Bearer,
    ::testing::Values(BearerCase{"staff token", {{"pos_device_token", "dvt"}, {"pos_staff_token", "stf"}}, "stf"},
                      BearerCase{"empty staff token", {{"pos_device_token", "dvt"}, {"pos_staff_token", ""}}, "dvt"},
                      BearerCase{"device token only", {{"pos_device_token", "dvt"}}, "dvt"},
                      BearerCase{"staff token only", {{"pos_staff_token", "stf"}}, "stf"},
                      BearerCase{"neither token", Json::object(), std::nullopt}));

TEST_F(TerminalConfigServiceTest, UnpairingKeepsHostStationAndServerOverride)
{
    const std::string override = builtInHostUrl("https", 8443, "/api/pos/v1");
    // The override lies on the built-in host, so start-up leaves it alone and the test can see
    // what unpairing does to it.
    start({{"pos_server_url", override}});
    test::await(pair("karahicorner"));
    // Moves away from the pairing's location 1 and terminal "3", so the 2 and "4" expected below
    // show that the latest station is kept.
    test::await(_config->setLocationAndTerminal(2, "DHA Branch", "4", "Patio Register"));
    test::await(_config->saveStaffSession({.token = "stf_7", .staffId = 7, .name = "Bilal", .role = "Cashier"}));

    test::await(_config->clearTenantSession());

    // The ids of the station stay but its names go, as do the tenant's id, subdomain and name and
    // everything about the staff member.
    EXPECT_EQ(storedPreferences(),
              nlohmann::json({{"pos_server_url", override},
                              {"pos_tenant_host", test::onBaseDomain("karahicorner")},
                              {"pos_location_id", 2},
                              {"pos_terminal_id", "4"}}));
    EXPECT_EQ(nlohmann::json(_credentials.tokens()), nlohmann::json(Json::object()));
    EXPECT_FALSE(_config->hasTenant());
    EXPECT_EQ(_config->effectiveBearerToken(), std::nullopt);
    EXPECT_EQ(_config->serverUrl(), QString::fromStdString(override));
}

TEST_F(TerminalConfigServiceTest, ARefusedTokenWriteFailsPairingAfterTheTenantId)
{
    start();
    _credentials.refusesWrites = true;

    EXPECT_THROW(test::await(pair("karahicorner")), CredentialStoreError);

    // Pins the order of writes: the tenant id goes in before the token, and the remaining values
    // only after it. A refusal in between leaves the id alone, and that does not count as having a
    // tenant.
    EXPECT_EQ(storedPreferences(), nlohmann::json({{"pos_tenant_id", 12}}));
    EXPECT_FALSE(_config->hasTenant());
}

using Change = TerminalConfigService::Change;
using Changes = TerminalConfigService::Changes;

// Records each change the service announces.
class AnnouncedChanges {
public:
    // The connection lasts as long as the config, its context object, but the lambda writes into
    // this recorder. The service must therefore announce nothing after the recorder is gone.
    explicit AnnouncedChanges(TerminalConfigService& config)
    {
        QObject::connect(&config, &TerminalConfigService::changed, &config,
                         [this](Changes what) { _seen.push_back(what); });
    }
    const std::vector<Changes>& seen() const { return _seen; }

private:
    std::vector<Changes> _seen;
};

// Pairs a writer with the exact set of flags it must announce.
struct WriterCase {
    const char* name;
    // Takes the service as an argument because the table is built apart from the fixture that owns
    // it.
    QCoro::Task<> (*write)(TerminalConfigService& config);
    Changes announced;
};

void PrintTo(const WriterCase& writerCase, std::ostream* out)
{
    *out << writerCase.name;
}

QCoro::Task<> signInStaff(TerminalConfigService& config)
{
    // Named first: GCC 12 destroys a braced temporary inside co_await twice.
    TerminalConfigService::StaffSessionValues bilal{
        .token = "stf_7_c41d9e0b", .staffId = 7, .name = "Bilal Ahmed", .role = "Cashier"};
    co_await config.saveStaffSession(std::move(bilal));
}

QCoro::Task<> signOutStaff(TerminalConfigService& config)
{
    co_await config.clearStaffSession();
}

QCoro::Task<> unpair(TerminalConfigService& config)
{
    co_await config.clearTenantSession();
}

QCoro::Task<> moveLocation(TerminalConfigService& config)
{
    co_await config.setLocationId(2);
}

QCoro::Task<> switchStation(TerminalConfigService& config)
{
    co_await config.setLocationAndTerminal(2, "DHA Branch", "4", "Patio");
}

class Announcing : public TerminalConfigServiceTest, public ::testing::WithParamInterface<WriterCase> { };

TEST_P(Announcing, EachWriterAnnouncesWhatItChangedOnceItEnds)
{
    // The recorder is attached after start(), so only what the writer announces is counted.
    start();
    const AnnouncedChanges changes(*_config);

    test::await(GetParam().write(*_config));

    // Compares the complete list, so a writer that announces twice, in two partial steps, or not
    // at all fails as surely as one with the wrong flags.
    EXPECT_EQ(changes.seen(), std::vector<Changes>{GetParam().announced});
}

// The service starts empty here, so sign-out and unpairing have nothing to clear and must announce
// all the same. Unpairing carries all three flags since it touches tenant, station and staff
// values.
INSTANTIATE_TEST_SUITE_P(Writers, Announcing,
                         ::testing::Values(WriterCase{"staff sign-in", &signInStaff, Change::staff},
                                           WriterCase{"staff sign-out", &signOutStaff, Change::staff},
                                           WriterCase{"unpairing", &unpair,
                                                      Change::tenant | Change::station | Change::staff},
                                           WriterCase{"location from the back end", &moveLocation, Change::station},
                                           WriterCase{"station switch", &switchStation, Change::station}));

TEST_F(TerminalConfigServiceTest, APairingEndedByARefusedWriteIsStillAnnounced)
{
    start();
    const AnnouncedChanges changes(*_config);
    test::await(pair("karahicorner"));
    // Set only after the first pairing has succeeded, so the list expected below holds one entry
    // for the success and one for the refusal.
    _credentials.refusesWrites = true;

    EXPECT_THROW(test::await(pair("karahicorner")), CredentialStoreError);

    // The tenant id was written again before the refusal: watchers read afresh.
    EXPECT_EQ(changes.seen(),
              (std::vector<Changes>{Change::tenant | Change::station, Change::tenant | Change::station}));
}

TEST_F(TerminalConfigServiceTest, ATokenTheStoreRefusesAtStartUpStaysWhereItWas)
{
    _credentials.refusesWrites = true;

    start({{"pos_device_token", "dvt_1"}});

    // A refused write does not fail the start-up: the token is still served, and its copy in the
    // preferences stays because it is the only one.
    EXPECT_EQ(_config->deviceToken(), "dvt_1");
    EXPECT_EQ(storedPreferences(), nlohmann::json({{"pos_device_token", "dvt_1"}}));
}

class RefusedTokenRead : public TerminalConfigServiceTest, public ::testing::WithParamInterface<const char*> { };

// A keyring that refuses a read (locked, its unlock dismissed) is not an empty
// one: the terminal is not started as unpaired, and nothing of the start-up's
// clean-up runs on tokens it never read.
TEST_P(RefusedTokenRead, FailsTheStartUpBeforeAnythingIsCleaned)
{
    // Both stores hold something a normal start-up would change: a device token to move, a host on
    // a foreign domain and an offline staff token. Finding them untouched proves that no step of
    // the clean-up ran.
    const Json preferences{{"pos_device_token", "dvt_kept_in_preferences"},
                           {"pos_tenant_host", "karahicorner.elsewhere.example"}};
    const Json credentials{{"pos_staff_token", "offline_token_1700000000"}};
    // Only seeds, since start() would also create the service and that is the call expected to
    // throw.
    store(preferences, credentials);
    _credentials.refusedRead = QString::fromLatin1(GetParam());

    EXPECT_THROW(test::await(TerminalConfigService::create(*_preferences, _credentials)), CredentialStoreError);

    EXPECT_EQ(storedPreferences(), nlohmann::json(preferences));
    // tokens() bypasses the refused read, so the refused item can be checked as well.
    EXPECT_EQ(nlohmann::json(_credentials.tokens()), nlohmann::json(credentials));
}

// Refusing either key must stop the start-up, so one token read successfully is not enough to
// begin cleaning.
INSTANTIATE_TEST_SUITE_P(Tokens, RefusedTokenRead, ::testing::Values("pos_device_token", "pos_staff_token"));

TEST_F(TerminalConfigServiceTest, WithoutACredentialStoreTokensLiveInMemoryOnlyWithOneWarning)
{
    _credentials.isMissing = true;
    // Must exist before start(), because the warning is raised while the service is being created.
    const WarningCounter warnings;

    start({{"pos_device_token", "dvt_old"}, {"pos_staff_token", "stf_old"}});

    EXPECT_EQ(WarningCounter::count(), 1);
    EXPECT_EQ(_config->deviceToken(), "dvt_old");
    EXPECT_EQ(_config->staffToken(), "stf_old");
    // Unlike a refused write, a missing store does not leave the tokens in the preferences: they
    // are taken out and served from memory.
    EXPECT_EQ(storedPreferences(), nlohmann::json(Json::object()));

    test::await(pair("karahicorner"));
    test::await(_config->saveStaffSession({.token = "stf_7", .staffId = 7, .name = "Bilal", .role = "Cashier"}));

    EXPECT_EQ(_config->effectiveBearerToken(), "stf_7");
    EXPECT_EQ(_config->deviceToken(), "dvt_karahicorner_7f3a91c2");
    // Looks at the open preferences and at their backend, so a token that had reached either one
    // would be noticed.
    for (const QString& key : tokenKeys) {
        EXPECT_FALSE(_preferences->containsKey(key)) << qPrintable(key);
        EXPECT_FALSE(_backend->values().contains(key.toStdString())) << qPrintable(key);
    }
    // Pairing and signing in met the missing store again without adding a second warning.
    EXPECT_EQ(WarningCounter::count(), 1);
}

} // namespace
