/*
 * Runs ApiInterceptor::prepare against a configuration held in in-memory stores and checks the
 * headers and URL it returns. A table row gives the stored preferences and credentials, the
 * caller's headers, an optional staff sign-in and the headers expected; one parameterised test
 * turns the row into a fixture, a prepared request and a series of comparisons. A separate test
 * covers the URL and changes the stored server address between two calls on the same
 * configuration.
 */
#include "core/api/api_interceptor.h"

#include "core/api/api_request.h"
#include "core/api/config_fixture.h"
#include "core/config/app_env.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/tenant_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

// Tenant, location and staff ids are stored as numbers, the terminal id as text. The headers carry
// them all as text, so location 4 is expected as "4" and terminal "3" as "3".
Json pairedPreferences()
{
    return {{"pos_tenant_id", 12},
            {"pos_tenant_subdomain", "karahicorner"},
            {"pos_tenant_host", test::onBaseDomain("karahicorner")},
            {"pos_location_id", 4},
            {"pos_terminal_id", "3"},
            {"pos_staff_id", 7}};
}

// The two tokens differ so that Authorization shows which one was picked: Bearer stf_7 for the
// staff session, Bearer dvt_1 for the device.
Json pairedTokens()
{
    return {{"pos_device_token", "dvt_1"}, {"pos_staff_token", "stf_7"}};
}

ApiRequest request(const char* path, Json queryParameters, ApiHeaders headers)
{
    return {.method = "GET",
            .path = path,
            .queryParameters = std::move(queryParameters),
            .body = std::nullopt,
            .headers = std::move(headers)};
}

using Expected = std::vector<std::pair<const char*, std::optional<QString>>>;

struct HeaderCase {
    const char* name;
    Json preferences;
    Json credentials;
    ApiHeaders callerHeaders;
    std::optional<QString> staffSignInToken; // signed in after start-up
    Expected expected;                       // nullopt: the header is not sent
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// HeaderCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const HeaderCase& headerCase, std::ostream* out)
{
    *out << headerCase.name;
}

class InterceptorHeaders : public ::testing::TestWithParam<HeaderCase> { };

TEST_P(InterceptorHeaders, FollowTheConfigurationOverTheCaller)
{
    const HeaderCase& headerCase = GetParam();
    // The stored tokens are in place before the configuration starts, and a staff sign-in is saved
    // on top of them. In the offline row offline_token_1741 follows the stored stf_7, and
    // Authorization is then expected to carry the device token dvt_1.
    test::ConfigFixture fixture(headerCase.preferences, headerCase.credentials);
    if (headerCase.staffSignInToken.has_value()) {
        test::await(fixture.config().saveStaffSession(
            {.token = *headerCase.staffSignInToken, .staffId = 7, .name = "Bilal Ahmed", .role = "Cashier"}));
    }

    const auto prepared =
        ApiInterceptor::prepare(fixture.config(), request("/bootstrap", Json::object(), headerCase.callerHeaders));

    // Only the headers a row lists are compared. A header that must not be sent therefore needs
    // its own entry with nullopt; one that is left out goes unchecked.
    for (const auto& [name, value] : headerCase.expected) {
        // An expected nullopt matches an absent header but not an empty one. The name is streamed
        // because all the comparisons of a row fail on this same line.
        EXPECT_EQ(prepared.headers.value(QString::fromLatin1(name)), value) << name;
    }
}

const QString defaultHost = AppEnv::defaultTenantHost();
const QString pairedHost = QString::fromStdString(test::onBaseDomain("karahicorner"));
// A host that differs from the stored one, so a row can tell whether Host came from the caller or
// from the configuration.
const QString typedHost = QString::fromStdString(test::onBaseDomain("typed"));
const QString json = QStringLiteral("application/json");

// The rows fix a precedence for each group of headers. Location, terminal and platform ignore the
// caller: x-location-id 99 still goes out as 4. Tenant and credential headers take the caller's
// value only while nothing is configured, so X-Tenant-Id 5 passes unpaired but becomes 12 when
// paired. The host goes the other way: the caller's replaces the stored one in both Host and
// X-Tenant-Host, and its Host beats its X-Tenant-Host. Names in odd case, such as X-TERMINAL-ID,
// show that matching ignores case.
INSTANTIATE_TEST_SUITE_P(
    Table, InterceptorHeaders,
    ::testing::Values(HeaderCase{"unpaired terminal sends the defaults and nothing else",
                                 Json::object(),
                                 Json::object(),
                                 {},
                                 std::nullopt,
                                 {{"Accept", json},
                                  {"Content-Type", json},
                                  {"Host", defaultHost},
                                  {"X-Tenant-Host", defaultHost},
                                  {"X-Location-Id", "1"},
                                  {"X-Terminal-Id", "TERM-01"},
                                  {"X-Platform", "macOS"},
                                  {"X-Tenant-Id", std::nullopt},
                                  {"X-Tenant-Subdomain", std::nullopt},
                                  {"X-Staff-Id", std::nullopt},
                                  {"X-Device-Token", std::nullopt},
                                  {"Authorization", std::nullopt}}},
                      HeaderCase{"paired terminal with staff signed in online",
                                 pairedPreferences(),
                                 pairedTokens(),
                                 {},
                                 std::nullopt,
                                 {{"Host", pairedHost},
                                  {"X-Tenant-Id", "12"},
                                  {"X-Tenant-Subdomain", "karahicorner"},
                                  {"X-Tenant-Host", pairedHost},
                                  {"X-Location-Id", "4"},
                                  {"X-Terminal-Id", "3"},
                                  {"X-Platform", "macOS"},
                                  {"X-Staff-Id", "7"},
                                  {"X-Device-Token", "dvt_1"},
                                  {"Authorization", "Bearer stf_7"}}},
                      HeaderCase{"staff signed in offline is carried by the device token",
                                 pairedPreferences(),
                                 pairedTokens(),
                                 {},
                                 QStringLiteral("offline_token_1741"),
                                 {{"X-Staff-Id", "7"}, {"X-Device-Token", "dvt_1"}, {"Authorization", "Bearer dvt_1"}}},
                      HeaderCase{"an empty staff token falls back to the device token",
                                 pairedPreferences(),
                                 Json{{"pos_device_token", "dvt_1"}, {"pos_staff_token", ""}},
                                 {},
                                 std::nullopt,
                                 {{"Authorization", "Bearer dvt_1"}}},
                      HeaderCase{"caller's X-Tenant-Host alone sets Host too",
                                 pairedPreferences(),
                                 pairedTokens(),
                                 {{"X-Tenant-Host", typedHost}},
                                 std::nullopt,
                                 {{"Host", typedHost}, {"X-Tenant-Host", typedHost}}},
                      HeaderCase{"caller's Host wins over its X-Tenant-Host",
                                 Json::object(),
                                 Json::object(),
                                 {{"host", typedHost}, {"X-Tenant-Host", pairedHost}},
                                 std::nullopt,
                                 {{"Host", typedHost}, {"X-Tenant-Host", typedHost}}},
                      HeaderCase{"station and platform are always the configuration's",
                                 pairedPreferences(),
                                 pairedTokens(),
                                 {{"x-location-id", "99"}, {"X-TERMINAL-ID", "T9"}, {"X-Platform", "Linux"}},
                                 std::nullopt,
                                 {{"X-Location-Id", "4"}, {"X-Terminal-Id", "3"}, {"X-Platform", "macOS"}}},
                      HeaderCase{"caller's tenant and credential headers pass while nothing is configured",
                                 Json::object(),
                                 Json::object(),
                                 {{"X-Tenant-Id", "5"},
                                  {"X-Tenant-Subdomain", "typed"},
                                  {"X-Staff-Id", "9"},
                                  {"X-Device-Token", "caller-device"},
                                  {"Authorization", "Bearer caller"}},
                                 std::nullopt,
                                 {{"X-Tenant-Id", "5"},
                                  {"X-Tenant-Subdomain", "typed"},
                                  {"X-Staff-Id", "9"},
                                  {"X-Device-Token", "caller-device"},
                                  {"Authorization", "Bearer caller"}}},
                      HeaderCase{"caller's tenant and credential headers give way to configured values",
                                 pairedPreferences(),
                                 pairedTokens(),
                                 {{"X-Tenant-Id", "5"},
                                  {"x-tenant-subdomain", "typed"},
                                  {"X-Staff-Id", "9"},
                                  {"X-Device-Token", "caller-device"},
                                  {"authorization", "Bearer caller"}},
                                 std::nullopt,
                                 {{"X-Tenant-Id", "12"},
                                  {"X-Tenant-Subdomain", "karahicorner"},
                                  {"X-Staff-Id", "7"},
                                  {"X-Device-Token", "dvt_1"},
                                  {"Authorization", "Bearer stf_7"}}},
                      HeaderCase{"other caller headers pass and override the defaults",
                                 pairedPreferences(),
                                 pairedTokens(),
                                 {{"X-Idempotency-Key", "void_ord_1741497600000_5"}, {"Accept", "text/plain"}},
                                 std::nullopt,
                                 {{"X-Idempotency-Key", "void_ord_1741497600000_5"},
                                  {"Accept", "text/plain"},
                                  {"Content-Type", json}}}));

TEST(InterceptorUrl, FollowsTheServerUrlOfTheMomentAndEncodesTheQuery)
{
    test::ConfigFixture fixture(Json::object(), Json::object());
    // Each character in q tests one escape: the space becomes %20, the plus %2B so that it is not
    // read as a space, & and = become %26 and %3D so that they do not split the parameter, and é
    // becomes its UTF-8 bytes %C3%A9. The array under include is sent as a repeated key, and
    // parameters keep the order written here.
    const ApiRequest search =
        request("/customers", {{"q", "a b+c&d=é"}, {"limit", 50}, {"include", {"x", "y"}}}, ApiHeaders());

    // FullyEncoded is needed because the default form of toString decodes some escapes, such as
    // %20, and would hide what is sent.
    EXPECT_EQ(ApiInterceptor::prepare(fixture.config(), search).url.toString(QUrl::FullyEncoded),
              AppEnv::apiBaseUrl() + "/customers?q=a%20b%2Bc%26d%3D%C3%A9&limit=50&include=x&include=y");

    // The address changes after the configuration was created, so prepare has to use the current
    // preference and not a copy from start-up. It ends in a slash and the path begins with one,
    // yet the result must hold a single slash between v1 and catalog.
    test::await(fixture.preferences().setString("pos_server_url", "http://127.0.0.1:9/api/pos/v1/"));
    EXPECT_EQ(ApiInterceptor::prepare(fixture.config(), request("/catalog", Json::object(), ApiHeaders())).url,
              QUrl("http://127.0.0.1:9/api/pos/v1/catalog"));
}

} // namespace
