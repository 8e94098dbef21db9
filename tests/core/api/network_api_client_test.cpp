/*
 * Drives NetworkApiClient over real sockets and checks both what the server received and what the
 * caller got back. The shared fixture sets up a paired terminal and stores the fake back end's
 * address as its server URL; a table test then scripts a reply, makes one call and compares the
 * outcome. Failing calls go through failureOf, which hands back the ApiException for inspection.
 * The transport tests point the same configuration at loopback sockets that refuse or never
 * accept, and the timing tests choose time-outs far enough apart to show which one fired.
 */
#include "core/api/network_api_client.h"

#include "core/api/api_endpoints.h"
#include "core/api/api_exception.h"
#include "core/api/config_fixture.h"
#include "core/api/failure_messages.h"
#include "core/config/app_env.h"
#include "support/await.h"
#include "support/failure_of.h"
#include "support/fake_backend.h"
#include "support/loopback_sockets.h"
#include "support/qstring_printer.h"
#include "support/tenant_host.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Sends the bytes exactly as given, for bodies that jsonReply would not produce: empty, truncated
// or plain text. The default content type labels even a broken body as JSON.
test::ScriptedReply rawReply(int status, QByteArray body, QByteArray contentType = "application/json")
{
    test::ScriptedReply reply;
    reply.status = status;
    reply.rawBody = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

// Takes the reply by value and returns the changed copy, so it can wrap another reply inside a
// single expression, as cutOff does in the failure table.
test::ScriptedReply delayed(test::ScriptedReply reply, int delayMs)
{
    reply.delayMs = delayMs;
    return reply;
}

test::ScriptedReply cutOff(test::ScriptedReply reply)
{
    reply.cutOffBody = true;
    return reply;
}

// A drain's batch: more values than are written or read on the event loop.
Json manyOrders()
{
    Json orders = Json::array();
    // The count has to stay above the size at which the client moves JSON work off the event loop;
    // with a much smaller one the batch rows would only repeat the small-body rows.
    for (int number = 0; number < 1500; ++number) {
        orders.push_back({{"client_uuid", "ord_" + std::to_string(number)}, {"total", 1450.5}});
    }
    return Json{{"orders", std::move(orders)}};
}

// Serves as the expected request body, as a reply body and, with its last character removed, as a
// reply that cannot be parsed.
QByteArray manyOrdersText()
{
    return QByteArray::fromStdString(manyOrders().dump());
}

test::ScriptedReply dropped()
{
    test::ScriptedReply reply;
    reply.dropConnection = true;
    return reply;
}

// A paired terminal with an online staff session whose server is the fake back end.
class NetworkApiClientTest : public ::testing::Test {
protected:
    NetworkApiClientTest()
        : _fixture({{"pos_tenant_id", 12},
                    {"pos_tenant_subdomain", "karahicorner"},
                    {"pos_tenant_host", test::onBaseDomain("karahicorner")},
                    {"pos_location_id", 1},
                    {"pos_terminal_id", "1"},
                    {"pos_staff_id", 7}},
                   {{"pos_device_token", "dvt_karahicorner_7f3a91c2"}, {"pos_staff_token", "stf_7_ab12"}})
    {
        // Goes through the preferences of the running configuration, the same way a test later
        // redirects the terminal to another server.
        pointAt(_backend.apiBaseUrl());
    }

    void pointAt(const QString& serverUrl)
    {
        test::await(_fixture.preferences().setString("pos_server_url", serverUrl));
    }

    // With no argument the client gets the default time-outs of ApiClientTimeouts. It works on the
    // fixture's live configuration, so a later pointAt affects a client that already exists.
    NetworkApiClient client(ApiClientTimeouts timeouts = {}) { return NetworkApiClient(_fixture.config(), timeouts); }

    test::FakeBackend _backend;
    test::ConfigFixture _fixture;
};

struct OperationCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    QCoro::Task<Json> (*call)(ApiClient&);
    QString method;
    QString path; // below /api/pos/v1
    // Written as it travels, percent-encoded and without the question mark, for example
    // q=Ali%20Raza&limit=50.
    QString query;
    QByteArray body;
};

void PrintTo(const OperationCase& operationCase, std::ostream* out)
{
    *out << operationCase.name;
}

class Operations : public NetworkApiClientTest, public ::testing::WithParamInterface<OperationCase> { };

TEST_P(Operations, SendTheirRequestAndYieldTheBody)
{
    const OperationCase& operation = GetParam();
    _backend.setReply(operation.method, operation.path, test::jsonReply(200, {{"data", {{"id", 5}}}}));
    auto api = client();

    // The body comes back whole: the client leaves the data wrapper in place for its caller to
    // open.
    EXPECT_EQ(test::await(operation.call(api)), Json({{"data", {{"id", 5}}}}));

    const auto requests = _backend.requests();
    // An assertion rather than an expectation, because the lines below index the first request and
    // must not run on an empty list. It also shows that one call sends one request.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, operation.method);
    EXPECT_EQ(requests[0].path, "/api/pos/v1" + operation.path);
    EXPECT_EQ(requests[0].query, operation.query);
    // Compared byte for byte, so the key order and number format of the JSON count too:
    // client_uuid comes before total, and 12.5 stays 12.5.
    EXPECT_EQ(requests[0].body, operation.body);
    // Expected for every row, including GET and the calls that have no body.
    EXPECT_EQ(requests[0].headers.value("content-type"), "application/json");
}

// A call without a body must send no bytes at all, not null or an empty object. The batch row
// sends 1500 orders and must arrive as the same text that a direct dump gives.
INSTANTIATE_TEST_SUITE_P(
    All, Operations,
    ::testing::Values(
        OperationCase{"get with query parameters",
                      [](ApiClient& api) {
                          return api.get("/customers", {{"q", "Ali Raza"}, {"limit", 50}});
                      },
                      "GET", "/customers", "q=Ali%20Raza&limit=50", ""},
        OperationCase{"post with a body",
                      [](ApiClient& api) {
                          return api.post("/orders", Json{{"client_uuid", "ord_1"}, {"total", 12.5}});
                      },
                      "POST", "/orders", "", R"({"client_uuid":"ord_1","total":12.5})"},
        OperationCase{"post with a batch's body", [](ApiClient& api) { return api.post("/orders/sync", manyOrders()); },
                      "POST", "/orders/sync", "", manyOrdersText()},
        OperationCase{"post without a body", [](ApiClient& api) { return api.post("/system/switch-location"); }, "POST",
                      "/system/switch-location", "", ""},
        OperationCase{"put",
                      [](ApiClient& api) {
                          return api.put(ApiEndpoints::customerDetails(503), {{"name", "Ali"}});
                      },
                      "PUT", "/customers/503", "", R"({"name":"Ali"})"},
        OperationCase{"delete", [](ApiClient& api) { return api.del(ApiEndpoints::approvalDetails(314)); }, "DELETE",
                      "/approvals/314", "", ""}));

struct BodyCase {
    const char* name;
    test::ScriptedReply reply;
    Json expected;
};

void PrintTo(const BodyCase& bodyCase, std::ostream* out)
{
    *out << bodyCase.name;
}

class ReplyBodies : public NetworkApiClientTest, public ::testing::WithParamInterface<BodyCase> { };

TEST_P(ReplyBodies, AreDecodedByContentType)
{
    _backend.setReply("GET", "/catalog", GetParam().reply);
    auto api = client();

    EXPECT_EQ(test::await(api.get("/catalog")), GetParam().expected);
}

// An empty body labelled JSON yields null instead of failing, a charset parameter after the
// content type does not prevent parsing, and plain text comes back as a JSON string.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ReplyBodies,
    ::testing::Values(BodyCase{"array", test::jsonReply(200, Json::array({1, 2})), Json::array({1, 2})},
                      BodyCase{"empty JSON body", rawReply(200, QByteArray()), nullptr},
                      BodyCase{"JSON with a charset", rawReply(200, R"({"a":1})", "application/json; charset=utf-8"),
                               Json{{"a", 1}}},
                      BodyCase{"text", rawReply(200, "pong", "text/plain"), "pong"},
                      BodyCase{"a page of orders", rawReply(200, manyOrdersText()), manyOrders()}));

TEST_F(NetworkApiClientTest, SendsTheTenantHostAndTheConfiguredHeadersToTheServer)
{
    // The star stands for the order id, which orderVoid(12) fills in on the request path.
    _backend.setReply("POST", "/orders/*/void", test::jsonReply(200, Json::object()));
    auto api = client();

    test::await(api.post(ApiEndpoints::orderVoid(12), Json::object(), {{"X-Idempotency-Key", "void_ord_1_5"}}));

    // value(0) yields a default request when none arrived, so the comparisons below fail instead
    // of reading past the end of the list.
    const auto headers = _backend.requests().value(0).headers;
    // The connection goes to a loopback address while Host names the tenant, so the header must
    // not be derived from the server URL.
    EXPECT_EQ(headers.value("host"), QString::fromStdString(test::onBaseDomain("karahicorner")));
    EXPECT_EQ(headers.value("x-tenant-host"), QString::fromStdString(test::onBaseDomain("karahicorner")));
    EXPECT_EQ(headers.value("x-tenant-id"), "12");
    EXPECT_EQ(headers.value("x-platform"), "macOS");
    EXPECT_EQ(headers.value("x-device-token"), "dvt_karahicorner_7f3a91c2");
    EXPECT_EQ(headers.value("authorization"), "Bearer stf_7_ab12");
    EXPECT_EQ(headers.value("x-idempotency-key"), "void_ord_1_5");
}

TEST_F(NetworkApiClientTest, ARequestAfterTheServerUrlChangesGoesToTheNewServer)
{
    test::FakeBackend otherBackend;
    _backend.setReply("GET", "/shifts/current", test::jsonReply(200, {{"server", "first"}}));
    otherBackend.setReply("GET", "/shifts/current", test::jsonReply(200, {{"server", "second"}}));
    auto api = client();
    // The first call makes the client use the old server before the switch. A client that kept its
    // first address would then fail the last check, where the same path answers "second".
    ASSERT_EQ(test::await(api.get("/shifts/current")), Json({{"server", "first"}}));

    pointAt(otherBackend.apiBaseUrl());

    EXPECT_EQ(test::await(api.get("/shifts/current")), Json({{"server", "second"}}));
}

struct FailureCase {
    const char* name;
    test::ScriptedReply reply;
    // nullopt when no HTTP response arrived. A reply whose body cannot be used keeps its status,
    // even when that is 200.
    std::optional<int> status;
    QString code;
    QString message;
    std::optional<Json> details;
};

void PrintTo(const FailureCase& failureCase, std::ostream* out)
{
    *out << failureCase.name;
}

class FailedReplies : public NetworkApiClientTest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(FailedReplies, BecomeApiExceptions)
{
    const FailureCase& expected = GetParam();
    _backend.setReply("POST", "/auth/pin", expected.reply);
    auto api = client();

    const ApiException error = test::failureOf(api.post("/auth/pin", Json{{"pin", "1234"}}));

    EXPECT_EQ(error.status(), expected.status);
    EXPECT_EQ(error.code(), expected.code);
    EXPECT_EQ(error.message(), expected.message);
    EXPECT_EQ(error.details(), expected.details);
}

// An error object supplies its own code and message. A bare message gets SERVER_ERROR, with its
// data kept as details, here left = 2. Other unusable replies become NETWORK_ERROR: non-empty text
// is passed on as the message, while an empty or broken body gives the general network message.
// The cut-off reply still reports 200 because its status line had arrived, whereas the dropped
// connection has no status.
INSTANTIATE_TEST_SUITE_P(
    Replies, FailedReplies,
    ::testing::Values(FailureCase{"server error object",
                                  test::jsonReply(500, {{"error", {{"code", "DB"}, {"message", "Down"}}}}), 500, "DB",
                                  "Down", std::nullopt},
                      FailureCase{"refusal with data",
                                  test::jsonReply(401, {{"message", "Incorrect PIN."}, {"data", {{"left", 2}}}}), 401,
                                  "SERVER_ERROR", "Incorrect PIN.", Json{{"left", 2}}},
                      FailureCase{"empty text", rawReply(404, QByteArray(), "text/plain"), 404, "NETWORK_ERROR",
                                  test::networkMessage, std::nullopt},
                      FailureCase{"text", rawReply(502, "upstream down", "text/html"), 502, "NETWORK_ERROR",
                                  "upstream down", std::nullopt},
                      FailureCase{"success labelled JSON that is not JSON", rawReply(200, "{\"data\": [1, 2"), 200,
                                  "NETWORK_ERROR", test::networkMessage, std::nullopt},
                      FailureCase{"a page of orders that is not JSON", rawReply(200, manyOrdersText().chopped(1)), 200,
                                  "NETWORK_ERROR", test::networkMessage, std::nullopt},
                      FailureCase{"reply cut off midway",
                                  cutOff(test::jsonReply(200, {{"data", {{"token", "stf_7_0123456789abcdef"}}}})), 200,
                                  "NETWORK_ERROR", test::networkMessage, std::nullopt},
                      FailureCase{"connection dropped before any reply", dropped(), std::nullopt, "NETWORK_ERROR",
                                  test::networkMessage, std::nullopt}));

TEST_F(NetworkApiClientTest, AReplyThatNeverComesTimesOutAfterTheReceiveTimeout)
{
    // The reply is due after 5000 ms and the receive time-out is 300 ms. The 3000 ms limit below
    // lies between them, and below the 5 s connect time-out, so only the receive time-out can
    // satisfy it.
    _backend.setReply("GET", "/bootstrap", delayed(test::jsonReply(200, Json::object()), 5000));
    auto api = client({.connect = 5s, .receive = 300ms});
    QElapsedTimer elapsed;
    elapsed.start();

    const ApiException error = test::failureOf(api.get("/bootstrap"));

    EXPECT_EQ(error.code(), "TIMEOUT");
    EXPECT_EQ(error.message(), test::timeoutMessage);
    EXPECT_EQ(error.status(), std::nullopt);
    EXPECT_LT(elapsed.elapsed(), 3000);
}

TEST_F(NetworkApiClientTest, TheConnectTimeoutStopsOnceTheRequestIsSent)
{
    // The reply takes 1500 ms, three times the connect time-out but well within the receive
    // time-out. If the connect timer kept running after the request was sent, this call would end
    // in TIMEOUT.
    _backend.setReply("GET", "/bootstrap", delayed(test::jsonReply(200, {{"late", true}}), 1500));
    auto api = client({.connect = 500ms, .receive = 5s});

    EXPECT_EQ(test::await(api.get("/bootstrap")), Json({{"late", true}}));
}

TEST_F(NetworkApiClientTest, AServerThatNeverAcceptsTimesOutAfterTheConnectTimeout)
{
    const test::FullBacklogListener listener;
    pointAt(listener.baseUrl());
    // The receive time-out is far beyond the 3000 ms limit, so the call can only finish in time
    // through the 300 ms connect time-out.
    auto api = client({.connect = 300ms, .receive = 60s});
    QElapsedTimer elapsed;
    elapsed.start();

    const ApiException error = test::failureOf(api.get("/bootstrap"));

    EXPECT_EQ(error.code(), "TIMEOUT");
    EXPECT_EQ(error.status(), std::nullopt);
    EXPECT_LT(elapsed.elapsed(), 3000);
}

TEST_F(NetworkApiClientTest, ARefusedConnectionIsReportedAsSuch)
{
    // Has to live until the call has ended: while it holds the port, no other process can bind it
    // and start answering.
    const test::RefusingPort port;
    pointAt(port.baseUrl());
    auto api = client();

    const ApiException error = test::failureOf(api.get("/bootstrap"));

    EXPECT_EQ(error.code(), "CONNECTION_REFUSED");
    EXPECT_EQ(error.message(), "Could not reach server at the specified address.");
    EXPECT_EQ(error.status(), std::nullopt);
}

TEST_F(NetworkApiClientTest, AFailureBeforeSendingIsAClientError)
{
    auto api = client();

    // Text that is not UTF-8 cannot be written as JSON.
    const ApiException error = test::failureOf(api.post("/customers", Json{{"name", std::string("\xff\xfe")}}));

    EXPECT_EQ(error.code(), "CLIENT_ERROR");
    EXPECT_EQ(error.status(), std::nullopt);
    EXPECT_EQ(error.details(), std::nullopt);
    EXPECT_FALSE(error.message().isEmpty());
    // The failure happens while the body is being written as JSON, so nothing may reach the
    // server.
    EXPECT_TRUE(_backend.requests().isEmpty());
}

} // namespace
