/*
 * Drives CatalogRepository through a real NetworkApiClient against a fake HTTP back end, to pin
 * down what callers get for good, malformed and missing replies. The two reads have opposite
 * failure contracts: getCatalog lets errors reach the caller, while getAffinities turns them into
 * an empty JSON object. A test scripts the reply for a method and path before it awaits the call;
 * with nothing scripted, the back end serves its own sample data, whose names and counts the
 * assertions depend on.
 */
#include "pos/repositories/catalog_repository.h"

#include "core/api/api_exception.h"
#include "core/api/network_api_client.h"
#include "core/config/terminal_config_service.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"
#include "support/await.h"
#include "support/failure_of.h"
#include "support/fake_backend.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Puts the text in the raw body, so a test can send content that is not JSON at all.
test::ScriptedReply textReply(QByteArray text)
{
    test::ScriptedReply reply;
    reply.rawBody = std::move(text);
    reply.contentType = "text/plain";
    return reply;
}

// The real HTTP client against the fake back end on loopback.
class CatalogRepositoryTest : public ::testing::Test {
protected:
    // Each object is built from the one before it, so the order matters. The server address is
    // stored after the config service exists but before any request, so these tests also need the
    // service to honour a preference written after its creation.
    CatalogRepositoryTest()
    {
        _preferences = test::await(PreferencesStore::open(_preferencesBackend));
        _config = test::await(TerminalConfigService::create(*_preferences, _credentials));
        test::await(_preferences->setString("pos_server_url", _backend.apiBaseUrl()));
        // The receive limit must stay well below the 1500 ms delay used by the slow-reply case at
        // the end, or that reply would arrive in time and the case would fail.
        _api = std::make_unique<NetworkApiClient>(*_config, ApiClientTimeouts{.connect = 2000ms, .receive = 400ms});
        _catalog = std::make_unique<CatalogRepository>(*_api);
    }

    // Members are destroyed in reverse order, so the repository and client go before the config,
    // stores and back end they were built on. Keep dependencies declared above their users.
    test::FakeBackend _backend;
    InMemoryPreferencesBackend _preferencesBackend;
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<NetworkApiClient> _api;
    std::unique_ptr<CatalogRepository> _catalog;
};

TEST_F(CatalogRepositoryTest, CatalogIsReadFromTheDataObject)
{
    const CatalogResponse response = test::await(_catalog->getCatalog());

    // A fatal assertion, because the element access below would be out of range on an empty list.
    ASSERT_EQ(response.categories.size(), 4);
    EXPECT_EQ(response.categories[0].name, "Karahi & Handi");
    ASSERT_EQ(response.menus.size(), 9);
    EXPECT_EQ(response.menus[0].name, "Chicken Karahi");
    EXPECT_EQ(response.menus[0].options.size(), 2);
    EXPECT_FALSE(response.menus.last().isAvailable);
    ASSERT_EQ(_backend.requestsTo("GET", "/catalog").size(), 1);
}

TEST_F(CatalogRepositoryTest, CatalogFailuresReachTheCaller)
{
    _backend.setReply("GET", "/catalog", test::jsonReply(500, {{"success", false}, {"message", "Down"}}));
    EXPECT_EQ(test::failureOf(_catalog->getCatalog()).status(), 500);

    // Three bodies that cannot be read as a catalog: plain text, a top-level array, and a menu
    // entry whose id is a string. All must surface as type_error, so even text that is not JSON
    // may not escape as a parse error.
    for (const test::ScriptedReply& unreadable : {textReply("maintenance"), test::jsonReply(200, Json::array()),
                                                  test::jsonReply(200, {{"data", {{"menus", {{{"id", "5"}}}}}}})}) {
        _backend.setReply("GET", "/catalog", unreadable);
        EXPECT_THROW(test::await(_catalog->getCatalog()), Json::type_error);
    }
}

TEST_F(CatalogRepositoryTest, AffinitiesAreTheDataObject)
{
    const Json affinities = test::await(_catalog->getAffinities());

    EXPECT_EQ(affinities.at("affinities").at("101").size(), 2);
    EXPECT_EQ(affinities.at("bestsellers").at(0), Json({{"menu_id", 101}, {"order_count", 310}}));

    // Without a "data" key the whole body is the result: {"affinities": {}} comes back unchanged
    // rather than as an empty object.
    _backend.setReply("GET", "/catalog/affinities", test::jsonReply(200, {{"affinities", Json::object()}}));
    EXPECT_EQ(test::await(_catalog->getAffinities()), Json({{"affinities", Json::object()}}));
}

// The parameter is a factory rather than a finished reply, so each reply is built inside the
// running test; hence the double call in GetParam()().
class AffinitiesWithoutAnswer : public CatalogRepositoryTest,
                                public ::testing::WithParamInterface<std::function<test::ScriptedReply()>> { };

TEST_P(AffinitiesWithoutAnswer, AreEmpty)
{
    _backend.setReply("GET", "/catalog/affinities", GetParam()());

    EXPECT_EQ(test::await(_catalog->getAffinities()), Json::object());
}

INSTANTIATE_TEST_SUITE_P(Catalog, AffinitiesWithoutAnswer,
                         ::testing::Values(
                             [] {
                                 return test::jsonReply(500, {{"message", "Down"}});
                             },
                             [] {
                                 return test::jsonReply(404, {{"message", "No route"}});
                             },
                             [] {
                                 return test::jsonReply(200, Json::array({1, 2}));
                             },
                             [] { return textReply("busy"); },
                             [] {
                                 // No HTTP response arrives here, so the fallback has to cover
                                 // transport errors as well as error statuses.
                                 test::ScriptedReply reply;
                                 reply.dropConnection = true;
                                 return reply;
                             },
                             [] {
                                 // The body is valid on purpose: read in time it would yield
                                 // {"affinities": {}}, which differs from the expected {}. The
                                 // case therefore passes only if the 400 ms receive limit ends the
                                 // wait.
                                 test::ScriptedReply reply = test::jsonReply(200, {{"affinities", Json::object()}});
                                 reply.delayMs = 1500;
                                 return reply;
                             }));

} // namespace
