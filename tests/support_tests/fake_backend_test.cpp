/*
 * Tests the fake back end on two levels. First come its controls, that is scripted, queued, held,
 * late and limited replies, the request log and network faults, along with the seed data its
 * routes serve. From FakeBackendBooks on, tests send sales, rounds, refunds, voids and closes,
 * then compare the shift reports, the customer's balance and ledger, and the counted stock that
 * result. A test gets a back end of its own, so expected figures start from the seed and depend on
 * the order of the steps within that test.
 */
#include "support/fake_backend.h"

#include "dev_backend/replies.h"
#include "support/await.h"
#include "support/hang_timeout.h"
#include "support/http_call.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"
#include "support_tests/books_client.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using test::HttpCall;
using test::HttpResult;
using namespace test::books;

class FakeBackendTest : public ::testing::Test {
protected:
    // Blocks until the answer is in, so requests made through here run one at a time. A test that
    // needs two in flight calls sendHttp() itself.
    HttpResult call(HttpCall httpCall)
    {
        return test::await(test::sendHttp(_manager, _backend.apiBaseUrl(), std::move(httpCall)));
    }
    HttpResult get(const QString& path) { return call({.method = "GET", .path = path}); }

    test::FakeBackend _backend;
    QNetworkAccessManager _manager;
};

TEST_F(FakeBackendTest, ListensOnLoopbackUnderTheApiPrefix)
{
    // The port is not fixed in the test, so the expected URL is built from the one the back end
    // reports.
    EXPECT_NE(_backend.port(), 0);
    EXPECT_EQ(_backend.apiBaseUrl(), QStringLiteral("http://127.0.0.1:%1/api/pos/v1").arg(_backend.port()));
}

TEST_F(FakeBackendTest, UnknownRouteAnswersNotFoundInTheErrorShape)
{
    const HttpResult result = get(QStringLiteral("/no/such/route"));

    EXPECT_EQ(result.status, 404);
    // The whole body is compared, so an added or missing member fails as well as a wrong one.
    EXPECT_EQ(result.json(), Json::parse(R"({"success":false,"code":"NOT_FOUND","message":"No route"})"));
}

TEST_F(FakeBackendTest, ScriptedReplyWinsOverTheSeedRouteEveryTime)
{
    _backend.setReply("GET", "/catalog", {.status = 503, .body = {{"code", "DOWN"}}});

    // Asked twice because a reply given to setReply() stays in force, unlike a queued one, which a
    // single request uses up.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const HttpResult result = get(QStringLiteral("/catalog"));
        EXPECT_EQ(result.status, 503);
        EXPECT_EQ(result.json(), (Json{{"code", "DOWN"}}));
    }
}

TEST_F(FakeBackendTest, QueuedRepliesAnswerOnceInOrderThenFallBack)
{
    // The standing reply is set first and still comes last: the queued 201 and 202 go out in the
    // order they were queued, and the third request falls back to 500.
    _backend.setReply("GET", "/catalog", {.status = 500});
    _backend.queueReply("GET", "/catalog", {.status = 201});
    _backend.queueReply("GET", "/catalog", {.status = 202});

    EXPECT_EQ(get(QStringLiteral("/catalog")).status, 201);
    EXPECT_EQ(get(QStringLiteral("/catalog")).status, 202);
    EXPECT_EQ(get(QStringLiteral("/catalog")).status, 500);
}

TEST_F(FakeBackendTest, WildcardRoutesMatchOneSegment)
{
    // Both spellings of the wildcard, * and {id}, stand for one path segment. So 12 matches and
    // 12/34 does not, and a route set for POST leaves a GET of the same path unmatched.
    _backend.setReply("POST", "/orders/*/void", {.status = 200, .body = {{"voided", true}}});
    _backend.setReply("POST", "/orders/{id}/fire", {.status = 200, .body = {{"fired", true}}});

    EXPECT_EQ(call({.method = "POST", .path = "/orders/12/void"}).json(), (Json{{"voided", true}}));
    EXPECT_EQ(call({.method = "POST", .path = "/orders/13/fire"}).json(), (Json{{"fired", true}}));
    EXPECT_EQ(call({.method = "POST", .path = "/orders/12/34/void"}).status, 404);
    EXPECT_EQ(call({.method = "GET", .path = "/orders/12/void"}).status, 404);
}

TEST_F(FakeBackendTest, LogsEachRequestWithQueryHeadersAndBody)
{
    // The answers are dropped here: what counts is what the log keeps of the two requests.
    call({.method = "POST",
          .path = "/orders/12/void",
          .body = R"({"pin":"482913"})",
          .headers = {
              {"Host", "karahicorner.kestro.test"}, {"X-Terminal-Id", "1"}, {"X-Idempotency-Key", "void_ord_1_5"}}});
    get(QStringLiteral("/shifts/41/x-report?manager_pin=482913&a=b%20c"));

    const QList<test::RecordedRequest> requests = _backend.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, QStringLiteral("POST"));
    // The log keeps the path with its API prefix but without the query, which is held apart and
    // still percent-encoded, as b%20c below shows. Header names are looked up in lower case,
    // whatever case they were sent in.
    EXPECT_EQ(requests[0].path, QStringLiteral("/api/pos/v1/orders/12/void"));
    EXPECT_EQ(requests[0].headers.value(QStringLiteral("host")), QStringLiteral("karahicorner.kestro.test"));
    EXPECT_EQ(requests[0].headers.value(QStringLiteral("x-terminal-id")), QStringLiteral("1"));
    EXPECT_EQ(requests[0].headers.value(QStringLiteral("x-idempotency-key")), QStringLiteral("void_ord_1_5"));
    EXPECT_EQ(requests[0].json(), (Json{{"pin", "482913"}}));
    EXPECT_EQ(requests[1].method, QStringLiteral("GET"));
    EXPECT_EQ(requests[1].path, QStringLiteral("/api/pos/v1/shifts/41/x-report"));
    EXPECT_EQ(requests[1].query, QStringLiteral("manager_pin=482913&a=b%20c"));

    // Unlike the logged path, the pattern given here leaves out the API prefix. It takes either
    // wildcard, and the method has to match too.
    EXPECT_EQ(_backend.requestsTo("POST", "/orders/*/void").size(), 1);
    EXPECT_EQ(_backend.requestsTo("GET", "/shifts/{id}/x-report").size(), 1);
    EXPECT_TRUE(_backend.requestsTo("GET", "/orders/*/void").isEmpty());

    _backend.clearRequests();
    EXPECT_TRUE(_backend.requests().isEmpty());
}

TEST_F(FakeBackendTest, RawBodyIsSentAsIs)
{
    // rawBody goes out unparsed, which lets a test send JSON that breaks off midway. The status is
    // left out and comes to 200.
    _backend.setReply("GET", "/catalog", {.rawBody = QByteArray("{\"data\": [1, 2"), .contentType = "text/plain"});

    const HttpResult result = get(QStringLiteral("/catalog"));

    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, QByteArray("{\"data\": [1, 2"));
}

TEST_F(FakeBackendTest, DelayedReplyStillArrivesWithinTheTimeout)
{
    // A delay within the client's limit is no fault. The fault cases further down have the
    // opposite: 2000 ms of delay against a client that waits 300 ms.
    _backend.setReply("GET", "/catalog", {.body = {{"late", true}}, .delayMs = 200});

    const HttpResult result = get(QStringLiteral("/catalog"));

    EXPECT_EQ(result.error, QNetworkReply::NoError);
    EXPECT_EQ(result.json(), (Json{{"late", true}}));
}

TEST_F(FakeBackendTest, HeldAnswerWaitsForItsReleaseWhileLaterRequestsAreAnswered)
{
    // The hold takes the next GET of the catalogue. The task is kept instead of awaited, because
    // its answer cannot come before release() and waiting for it here would block the test.
    const auto hold = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/catalog"));
    QCoro::Task<HttpResult> held =
        test::sendHttp(_manager, _backend.apiBaseUrl(), {.method = "GET", .path = "/catalog"});
    // The held request must have arrived before the next one is sent. Otherwise the second GET of
    // the same route could get there first and be the one held.
    ASSERT_TRUE(test::waitUntil(hold.get(), &test::ReplyHold::requestHeld, [&] { return hold->isHolding(); }));

    // The same route answers at once, so the hold covers one request and not the route.
    EXPECT_EQ(get(QStringLiteral("/catalog")).status, 200);
    EXPECT_TRUE(hold->isHolding());

    hold->release();
    const HttpResult answer = test::await(std::move(held));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.json().at("data").contains("menus"));
}

TEST_F(FakeBackendTest, HoldReleasedBeforeItsRequestHoldsNothing)
{
    const auto hold = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/catalog"));
    // Released before a request came, the hold is spent, so the GET that follows is answered
    // straight away instead of waiting for a release that is already past.
    hold->release();

    EXPECT_EQ(get(QStringLiteral("/catalog")).status, 200);
    EXPECT_FALSE(hold->isHolding());
}

TEST_F(FakeBackendTest, ALateAnswerComesAfterTheWorkIsDone)
{
    // Just the answer is late. The client gives up after 300 ms of the 1000, and its error looks
    // like a failed request, yet the search that follows finds the customer created.
    _backend.queueReply("POST", "/customers", replies::late(1000));

    const HttpResult gaveUp = call({.method = "POST",
                                    .path = "/customers",
                                    .body = R"({"name":"Zainab Farooq","telephone":"03215550000"})",
                                    .transferTimeoutMs = 300});

    EXPECT_EQ(gaveUp.error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(get(QStringLiteral("/customers?q=Zainab")).json().at("data").at("customers").size(), 1u);
}

TEST_F(FakeBackendTest, RepliesCarryTheirHeaderFields)
{
    // A rawBody that is present but empty, so the reply is made of its status and header fields.
    _backend.setReply("POST", "/customers",
                      {.status = 201, .rawBody = QByteArray(), .headers = {{"Location", "/api/pos/v1/customers/503"}}});

    const HttpResult result = call({.method = "POST", .path = "/customers", .body = "{}"});

    EXPECT_EQ(result.status, 201);
    EXPECT_TRUE(result.headers.contains({"Location", "/api/pos/v1/customers/503"}));
}

TEST_F(FakeBackendTest, ALimitTurnsAwayTheNextRequestsOfAnyRouteWithoutDoingThem)
{
    // The limit counts requests, whatever their route: the POST and the GET use up the two, and
    // the third request is served as usual.
    _backend.limitRequests(2, replies::tooManyRequests("30"));
    const HttpCall create{
        .method = "POST", .path = "/customers", .body = R"({"name":"Zainab Farooq","telephone":"03215550000"})"};

    const HttpResult first = call(create);
    const HttpResult second = get(QStringLiteral("/bootstrap"));
    const HttpResult third = call(create);

    for (const HttpResult& turnedAway : {first, second}) {
        EXPECT_EQ(turnedAway.status, 429);
        EXPECT_EQ(turnedAway.json().at("code"), "TOO_MANY_REQUESTS");
        EXPECT_TRUE(turnedAway.headers.contains({"Retry-After", "30"}));
    }
    EXPECT_EQ(third.status, 201);
    // One customer and not two: the first creation was turned away before it did anything.
    EXPECT_EQ(get(QStringLiteral("/customers?q=Zainab")).json().at("data").at("customers").size(), 1u);
}

TEST_F(FakeBackendTest, ARepeatedKeyGetsTheFirstAnswerOrAConflictAndChangesNothing)
{
    const HttpCall create{.method = "POST",
                          .path = "/customers",
                          .body = R"({"name":"Zainab Farooq","telephone":"03215550000"})",
                          .headers = {{"X-Idempotency-Key", "cust_key_1"}}};

    const HttpResult first = call(create);
    // The same call goes out three times under one key. By default the repeat is given the first
    // answer again; once conflicts are switched on, the next repeat gets 409 instead.
    const HttpResult repeated = call(create);
    _backend.setConflictOnRepeatedKey(true);
    const HttpResult conflict = call(create);

    EXPECT_EQ(first.status, 201);
    // Compared as raw bytes, so the repeat has to name the same customer id; a second creation
    // could not pass for the first.
    EXPECT_EQ(repeated.body, first.body);
    EXPECT_EQ(conflict.status, 409);
    EXPECT_EQ(conflict.json().at("code"), "DUPLICATE_REQUEST");
    const Json found = get(QStringLiteral("/customers?q=Zainab")).json().at("data").at("customers");
    ASSERT_EQ(found.size(), 1u);
    // The customer is known by the key it was created under.
    EXPECT_EQ(found[0].at("client_uuid"), "cust_key_1");
}

// One fault and the error the client should see for it.
struct FaultCase {
    const char* name;
    test::ScriptedReply reply;
    QNetworkReply::NetworkError expectedError;
    int clientTimeoutMs = test::hangTimeoutMs; // how long the client waits for the whole answer
};

void PrintTo(const FaultCase& faultCase, std::ostream* out)
{
    *out << faultCase.name;
}

class FakeBackendFault : public FakeBackendTest, public ::testing::WithParamInterface<FaultCase> { };

TEST_P(FakeBackendFault, ReachesTheClientAsANetworkFailure)
{
    // The fault stays on the catalogue route, which is why the check that the server still works
    // goes to /bootstrap.
    _backend.setReply("GET", "/catalog", GetParam().reply);

    const HttpResult result =
        call({.method = "GET", .path = "/catalog", .transferTimeoutMs = GetParam().clientTimeoutMs});

    EXPECT_EQ(result.error, GetParam().expectedError);
    // The server keeps serving other connections after the fault.
    EXPECT_EQ(get(QStringLiteral("/bootstrap")).status, 200);
}

// The delayed case brings its own limit of 300 ms, so it ends long before the 2000 ms are up. The
// other two keep the long limit, since there the closed connection is what ends the request.
INSTANTIATE_TEST_SUITE_P(
    Faults, FakeBackendFault,
    ::testing::Values(FaultCase{"DelayPastTheTimeout", {.delayMs = 2000}, QNetworkReply::OperationCanceledError, 300},
                      FaultCase{"DroppedConnection", {.dropConnection = true}, QNetworkReply::RemoteHostClosedError},
                      FaultCase{"CutOffBody", {.cutOffBody = true}, QNetworkReply::RemoteHostClosedError}),
    [](const ::testing::TestParamInfo<FaultCase>& faultCase) { return std::string(faultCase.param.name); });

struct SeedCase {
    const char* name;
    QByteArray method;
    const char* path;
    QByteArray body;
    int expectedStatus;
    // A JSON pointer, in which a number indexes an array from zero: /data/staff/2/pin_length is
    // the PIN length of the third staff member. A pointer that leads nowhere makes at() throw.
    const char* pointer; // into the reply body
    Json expectedValue;
};

void PrintTo(const SeedCase& seedCase, std::ostream* out)
{
    *out << seedCase.name;
}

class FakeBackendSeed : public FakeBackendTest, public ::testing::WithParamInterface<SeedCase> { };

// Runs one request against the untouched seed and checks the status and a single value in the
// body, so a case stays valid when other parts of the reply change.
TEST_P(FakeBackendSeed, AnswersLikeTheBackEnd)
{
    const SeedCase& seed = GetParam();

    const HttpResult result = call({.method = seed.method, .path = seed.path, .body = seed.body});

    EXPECT_EQ(result.status, seed.expectedStatus);
    EXPECT_EQ(result.json().at(Json::json_pointer(seed.pointer)), seed.expectedValue) << result.body.toStdString();
}

// Login takes the bare subdomain or the full host as typed, and tells a wrong password (401) from
// an unknown tenant (404). PIN sign-in gives 401 for a PIN of another staff member, a staff id
// sent as text and a body that does not parse. A cashier's PIN does not pass as a manager's.
INSTANTIATE_TEST_SUITE_P(
    Routes, FakeBackendSeed,
    ::testing::Values(
        SeedCase{"LoginByEmail", "POST", "/auth/login",
                 R"({"login":"owner@karahicorner.test","password":"devpass123","subdomain":"karahicorner"})", 200,
                 "/data/token", "dvt_karahicorner_7f3a91c2"},
        SeedCase{"LoginByPhoneAndTypedHost", "POST", "/auth/login",
                 R"({"login":"03001112222","password":"devpass123","subdomain":"karahicorner.kestro.test"})", 200,
                 "/data/default_location_id", 1},
        SeedCase{"LoginWrongPassword", "POST", "/auth/login",
                 R"({"login":"owner@karahicorner.test","password":"wrong","subdomain":"karahicorner"})", 401, "/code",
                 "INVALID_CREDENTIALS"},
        SeedCase{"LoginUnknownSubdomain", "POST", "/auth/login",
                 R"({"login":"owner@karahicorner.test","password":"devpass123","subdomain":"nowhere"})", 404, "/code",
                 "TENANT_NOT_FOUND"},
        SeedCase{"CashierPin", "POST", "/auth/pin", R"({"pin":"1234","staff_id":7})", 200, "/data/staff/name",
                 "Bilal Ahmed"},
        SeedCase{"SecondCashierPin", "POST", "/auth/pin", R"({"pin":"5678","staff_id":8})", 200, "/data/staff/id", 8},
        SeedCase{"ManagerSignsInWithPin", "POST", "/auth/pin", R"({"pin":"482913","staff_id":3})", 200,
                 "/data/staff/role", "Manager"},
        SeedCase{"PinOfAnotherStaffMember", "POST", "/auth/pin", R"({"pin":"5678","staff_id":7})", 401, "/message",
                 "Incorrect PIN."},
        SeedCase{"StaffIdAsText", "POST", "/auth/pin", R"({"pin":"1234","staff_id":"7"})", 401, "/code", "INVALID_PIN"},
        SeedCase{"UnreadablePinBody", "POST", "/auth/pin", "{", 401, "/code", "INVALID_PIN"},
        SeedCase{"ManagerPin", "POST", "/auth/manager-pin", R"({"pin":"482913","action_type":"void_order"})", 200,
                 "/data", Json{{"manager_id", 3}, {"manager_name", "Sana Raza"}, {"reason_code", "void_order"}}},
        SeedCase{"CashierPinAsManagerPin", "POST", "/auth/manager-pin", R"({"pin":"1234","action_type":"refund"})", 401,
                 "/message", "Invalid Manager PIN."},
        SeedCase{"Bootstrap", "GET", "/bootstrap", {}, 200, "/data/staff/2/pin_length", 6},
        SeedCase{"Catalog", "GET", "/catalog", {}, 200, "/data/menus/0/options/0/values/1/price", 1300.0},
        SeedCase{"Affinities", "GET", "/catalog/affinities", {}, 200, "/data/affinities/101/0/menu_id", 301},
        SeedCase{"NoShiftOpenAtStart",
                 "GET",
                 "/shifts/current",
                 {},
                 200,
                 "/data",
                 Json{{"has_active_shift", false}, {"shift", nullptr}}}),
    [](const ::testing::TestParamInfo<SeedCase>& seedCase) { return std::string(seedCase.param.name); });

TEST_F(FakeBackendTest, PinSignInIssuesAStaffTokenThatLastsTheDay)
{
    const Json data =
        call({.method = "POST", .path = "/auth/pin", .body = R"({"pin":"1234","staff_id":7})"}).json().at("data");

    // The token carries the staff id, 7. Its last eight hex digits are matched by shape, so the
    // test does not depend on their value.
    EXPECT_TRUE(QString::fromStdString(data.at("token")).contains(QRegularExpression("^stf_7_[0-9a-f]{8}$")));
    const QString expiry = QString::fromStdString(data.at("expires_at"));
    // The text has to end in Z or an offset: without one, a reader in another zone would take it
    // for a different moment.
    EXPECT_TRUE(expiry.contains(QRegularExpression("(Z|[+-]\\d\\d:\\d\\d)$"))) << expiry.toStdString();
    // Turned to local time before the comparison, because the token lasts to 23:59:59 of the day
    // where the terminal stands, whichever offset the text uses.
    EXPECT_EQ(QDateTime::fromString(expiry, Qt::ISODate).toLocalTime(),
              QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
}

// The customer answers on WhatsApp after two polls, whatever the charge: the
// seed asks for approval from Rs. 3,000 up.
TEST_F(FakeBackendTest, ACustomerApprovesACreditChargeAtTheThresholdOnTheThirdPoll)
{
    const Json request =
        call({.method = "POST", .path = "/customers/501/khata/auth/request", .body = R"({"amount":3000.0})"})
            .json()
            .at("data");
    const QString statusPath = QStringLiteral("/approvals/%1").arg(request.at("approval_id").get<qint64>());

    // The replies are collected first and compared afterwards, because reading the status is
    // itself a poll: one extra GET in between would bring the approval forward.
    QList<Json> replies;
    for (int poll = 0; poll < 3; ++poll) {
        replies.append(get(statusPath).json());
    }

    EXPECT_EQ(request.at("timeout"), 60);
    EXPECT_EQ(replies.value(0).at("status"), "pending");
    EXPECT_EQ(replies.value(1).at("status"), "pending");
    // Approved by the customer, so no manager is named.
    EXPECT_EQ(replies.value(2), (Json{{"approval_id", request.at("approval_id")}, {"status", "approved"}}));
}

// A house-credit sale of Rs. 3,364 (two karahis and the cash rate's tax) to
// Imran Qureshi, who owes Rs. 1,250; with the customer's approval when given.
QByteArray creditSaleTo501(std::optional<qint64> approvalId)
{
    Json customer{{"id", 501}, {"name", "Imran Qureshi"}};
    if (approvalId.has_value()) {
        // The approval travels inside the customer, and without one the member is left out.
        customer["khata_approval_id"] = *approvalId;
    }
    // The client_uuid is fixed, so each body built here names the same sale, which is how a repeat
    // is recognised. The amount is 2 x 1450 = 2900 plus 16 % tax, 464, which makes 3364.
    return QByteArray::fromStdString(Json{
        {"cart",
         Json::array({{{"line_id", "101_1"},
                       {"menu_id", 101},
                       {"id", 101},
                       {"name", "Chicken Karahi"},
                       {"price", 1450.0},
                       {"quantity", 2},
                       {"selected_options", Json::array()}}})},
        {"order_type", "counter"},
        {"payment_method", "khata"},
        {"payments", Json::array({{{"method", "khata"}, {"amount", 3364.0}}})},
        {"customer", customer},
        {"client_uuid", "pos_1741496700000_1"},
        {"staff_id", 7}}.dump());
}

// The charge lands on the customer's balance and ledger once, however often
// the register sends the sale; without the customer's approval it is refused.
TEST_F(FakeBackendTest, AHouseCreditSaleFromTheThresholdIsChargedOnceTheCustomerApproves)
{
    // The same sale is sent four times in this test. The first two attempts are refused, and they
    // must not use up its client_uuid, or the third could not be booked.
    const HttpResult unapproved = call({.method = "POST", .path = "/orders", .body = creditSaleTo501(std::nullopt)});
    const qint64 approvalId =
        call({.method = "POST", .path = "/customers/501/khata/auth/request", .body = R"({"amount":3364.0})"})
            .json()
            .at("data")
            .at("approval_id");
    const HttpResult early = call({.method = "POST", .path = "/orders", .body = creditSaleTo501(approvalId)});
    // Reading the status three times is what turns the approval from pending to approved; the
    // answers themselves are not needed.
    for (int poll = 0; poll < 3; ++poll) {
        get(QStringLiteral("/approvals/%1").arg(approvalId));
    }
    const HttpResult sale = call({.method = "POST", .path = "/orders", .body = creditSaleTo501(approvalId)});
    const HttpResult repeat = call({.method = "POST", .path = "/orders", .body = creditSaleTo501(approvalId)});

    EXPECT_EQ(unapproved.status, 403);
    EXPECT_EQ(unapproved.json().at("code"), "KHATA_APPROVAL_REQUIRED");
    EXPECT_EQ(early.status, 403) << "an approval still pending approves nothing";
    ASSERT_EQ(sale.status, 200) << sale.body.toStdString();
    EXPECT_EQ(repeat.json().at("data").at("order_id"), sale.json().at("data").at("order_id"));
    EXPECT_EQ(sale.json().at("data").at("receipt_data").value("customer_name", ""), "Imran Qureshi")
        << "the receipt names the account holder";
    // 1250 and 3364 make 4614. Had the repeat been charged as well, the balance would be 7978.
    EXPECT_EQ(get(QStringLiteral("/customers/501")).json().at("data").at("customer").at("current_tab_balance"),
              1250.0 + 3364.0);
    // Entries come newest first. The charge is at index 0 and the seed's entry 78 right behind it;
    // a second charge would push that entry to index 2.
    const Json entries = get(QStringLiteral("/customers/501/khata/ledger")).json().at("data").at("entries");
    const Json& charge = entries.at(0);
    EXPECT_EQ(charge.at("type"), "charge");
    EXPECT_EQ(charge.at("order_id"), sale.json().at("data").at("order_id"));
    EXPECT_EQ(charge.at("amount"), 3364.0);
    EXPECT_EQ(charge.at("tax_amount"), 464.0);
    EXPECT_EQ(charge.at("staff_name"), "Bilal Ahmed");
    EXPECT_EQ(entries.at(1).at("id"), 78) << "one charge, over the seed's entries";
}

// The drawer's figures follow the orders the shift took: by tender, a voided
// one and an unpaid tab left out; the close measures the count against them.
TEST_F(FakeBackendTest, AShiftsFiguresFollowItsOrdersUpToTheClose)
{
    const qint64 shiftId = call({.method = "POST", .path = "/shifts", .body = R"({"opening_float":1000})"})
                               .json()
                               .at("data")
                               .at("shift")
                               .at("id");
    // Counts the orders so that each gets its own client_uuid, cash-1 up to cash-5. With one uuid
    // for both cash orders, the second would be taken for a repeat, and its void would undo the
    // first.
    int orders = 0;
    // Places two rotis under the given tender and yields the reply's data. An arg() call fills all
    // places of the lowest number left, so the tender lands in the uuid and in the payment method
    // alike.
    const auto order = [this, shiftId, &orders](const char* tender) {
        // A house-credit sale is charged to a customer: the seed's account holder.
        const QString body = QStringLiteral(R"({"client_uuid":"%1-%3","order_type":"takeaway","payment_method":"%1",)"
                                            R"("shift_id":%2,"customer":{"id":501},)"
                                            R"("cart":[{"menu_id":302,"name":"Roti","price":40.0,"quantity":2}]})")
                                 .arg(QLatin1String(tender))
                                 .arg(shiftId)
                                 .arg(++orders);
        return call({.method = "POST", .path = "/orders", .body = body.toUtf8()}).json().at("data");
    };
    // The totals are taken from the replies because the tax depends on the tender: 80 before tax
    // comes to 92.80 in cash and 84 by card.
    const double cash = order("cash").at("total");
    const double card = order("card").at("total");
    const double khata = order("khata").at("total");
    // Neither this tab nor the cash order after it may show in the figures: the tab is not paid,
    // and the order is voided before they are read.
    order("unpaid");
    const Json voided = order("cash");
    ASSERT_EQ(call({.method = "POST",
                    .path = QStringLiteral("/orders/%1/void").arg(voided.at("order_id").get<qint64>()),
                    .body = R"({"pin":"482913"})"})
                  .status,
              200);

    // Read before the close, while this shift is still the current one.
    const Json shift = get(QStringLiteral("/shifts/current")).json().at("data").at("shift");
    // The count is ten short of what the drawer should hold. With 92.80 of cash sales the expected
    // cash is 1092.80 and the body says 1082.80, which makes the variance -10.
    const Json report =
        call({.method = "POST",
              .path = QStringLiteral("/shifts/%1/close").arg(shiftId),
              .body = QByteArray::number(1000 + cash - 10, 'f', 2).prepend(R"({"counted_cash":)") + "}"})
            .json()
            .at("data")
            .at("z_report");

    EXPECT_DOUBLE_EQ(shift.at("cash_sales"), cash);
    EXPECT_DOUBLE_EQ(shift.at("digital_sales"), card);
    EXPECT_DOUBLE_EQ(shift.at("khata_sales"), khata);
    EXPECT_DOUBLE_EQ(shift.at("expected_cash"), 1000 + cash);
    EXPECT_DOUBLE_EQ(report.at("expected_cash"), 1000 + cash);
    // Near and not equal, since the difference of two such decimals need not be exactly -10 in
    // binary.
    EXPECT_NEAR(report.at("cash_variance").get<double>(), -10, 0.001);
}

} // namespace

// The back end's books beside its money: what a shift's orders count, what
// its sales take from counted stock, where a dine-in was served, what a sale
// kept and what a house-credit sale's void or refund gives back.
class FakeBackendBooks : public FakeBackendTest, protected test::books::BooksClient {
protected:
    // FakeBackendTest is the first base, so its back end exists before BooksClient is built and
    // outlives it.
    FakeBackendBooks()
        : BooksClient([this] { return _backend.apiBaseUrl(); })
    {
    }

    struct Line {
        qint64 menuId;
        const char* name;
        double price;
        int quantity;
    };

    // An order under a key of its own; `extra` adds or replaces members.
    Json order(const QList<Line>& lines, const char* tender, Json extra = Json::object())
    {
        Json cart = Json::array();
        for (const Line& line : lines) {
            // The running number makes line ids unique within a test: 302_1 for the first roti,
            // 302_2 for the next. Lines of a pay-later order are sent as fired already, those of
            // other tenders as not fired.
            cart.push_back({{"line_id", QStringLiteral("%1_%2").arg(line.menuId).arg(++_lines).toStdString()},
                            {"menu_id", line.menuId},
                            {"name", line.name},
                            {"price", line.price},
                            {"quantity", line.quantity},
                            {"is_fired", QByteArray(tender) == "paylater"}});
        }
        // The client_uuid counts up from pos_1, so each call is a new order, and a test can repeat
        // one by naming its uuid.
        Json body{{"shift_id", _shiftId},       {"cart", cart},
                  {"order_type", "counter"},    {"payment_method", tender},
                  {"customer", Json::object()}, {"client_uuid", QStringLiteral("pos_%1").arg(++_orders).toStdString()}};
        // Members are replaced whole, not merged: a customer in `extra` takes the place of the
        // empty one.
        body.update(extra);
        return post("/orders", body);
    }

    Json post(const QString& path, const Json& body) { return data("POST", path, body); }

    static QString ofOrder(const Json& order, const char* action)
    {
        return QStringLiteral("/orders/%1/%2").arg(order.at("order_id").get<qint64>()).arg(QLatin1String(action));
    }

    // One tikka, whose stock is counted, and below it two rotis, 80 before tax, whose stock is
    // not.
    static constexpr Line tikka{202, "Chicken Tikka", 650.0, 1};
    static constexpr Line roti{302, "Roti", 40.0, 2};
    // Sent with each order(), so a test that looks at a shift's figures has to set it before its
    // first order. It stays 0 where no shift matters.
    qint64 _shiftId = 0;
    int _orders = 0;
    int _lines = 0;
};

// Placed, settled, open, voided, refunded and discounted: the summary, the
// X-report and the close count the shift's orders; a handover takes the open
// one into the next cashier's shift.
TEST_F(FakeBackendBooks, AShiftsSummaryAndReportsCountItsOrders)
{
    _shiftId = post("/shifts", Json{{"opening_float", 1000}}).at("shift").at("id");
    const Json discounted =
        order({roti}, "cash", Json{{"coupon", {{"code", "SAVE10"}, {"discount", 10}, {"type", "P"}}}});
    const Json refunded = order({roti}, "card");
    const Json open = order({roti}, "paylater");
    const Json voided = order({roti}, "cash");
    // One of the two rotis comes back, so the card order is refunded in part. Its share of the tax
    // comes back with it, 42 in all and not 40, which is why the checks take the amount from this
    // reply.
    const Json refund = post(
        ofOrder(refunded, "refund"),
        Json{{"items", Json::array({{{"line_index", 0}, {"quantity", 1}, {"unit_price", 40.0}}})}, {"pin", "482913"}});
    post(ofOrder(voided, "void"), Json{{"pin", "482913"}});

    const Json shift = get(QStringLiteral("/shifts/current")).json().at("data").at("shift");
    const Json report =
        get(QStringLiteral("/shifts/%1/x-report?manager_pin=482913").arg(_shiftId)).json().at("data").at("x_report");

    // Of the four orders, two count as settled: the discounted one and the card one, which still
    // has a roti that was not refunded. One more is open and one is voided.
    EXPECT_EQ(shift.at("total_orders_count"), 4);
    EXPECT_EQ(shift.at("settled_orders_count"), 2);
    EXPECT_EQ(shift.at("unsettled_count"), 1);
    EXPECT_DOUBLE_EQ(shift.at("unsettled_total"), open.at("total"));
    EXPECT_EQ(report.at("total_orders"), 4);
    EXPECT_EQ(report.at("void_orders_count"), 1);
    EXPECT_DOUBLE_EQ(report.at("void_orders_amount"), voided.at("total"));
    EXPECT_EQ(report.at("refund_orders_count"), 1);
    EXPECT_DOUBLE_EQ(report.at("refund_orders_amount"), refund.at("refund_amount"));
    EXPECT_EQ(report.at("discount_orders_count"), 1);
    EXPECT_DOUBLE_EQ(report.at("discount_orders_amount"), discounted.at("discount_amount"));
    EXPECT_EQ(shift.contains("void_orders_count"), false) << "a summary keeps its own shape";

    const Json next = post(QStringLiteral("/shifts/%1/handover").arg(_shiftId),
                           Json{{"incoming_staff_id", 8}, {"incoming_staff_pin", "5678"}})
                          .at("shift");
    // The tab that was still open is the one order the new shift starts with; the three finished
    // ones stay behind in the old shift.
    EXPECT_EQ(next.at("total_orders_count"), 1);
    EXPECT_EQ(next.at("unsettled_count"), 1);
    // The waste close writes off what is still open. Here that is the tab from the first shift, so
    // an order can end up voided in a later shift than the one that placed it.
    const Json closed = post(QStringLiteral("/shifts/%1/close-waste").arg(next.at("id").get<qint64>()),
                             Json{{"manager_pin", "482913"}});
    EXPECT_EQ(closed.at("voided_count"), 1);
    EXPECT_EQ(
        get(QStringLiteral("/orders/%1").arg(open.at("order_id").get<qint64>())).json().at("data").at("payment_status"),
        "voided");
}

// Chicken Tikka is counted (4 in the seed): sales and rounds take from it, a
// refund or void marked for restock gives back, a repeated request takes
// nothing twice; Roti is not counted.
TEST_F(FakeBackendBooks, ACountedItemsStockFollowsItsSalesAndRestocks)
{
    const Json sale = order({{202, "Chicken Tikka", 650.0, 2}, roti}, "cash");
    // Repeats the sale above, which order() named pos_1 as the first of this test. It takes
    // nothing more, so the count stays at 4 - 2 = 2.
    post("/orders", Json{{"client_uuid", "pos_1"}, {"cart", Json::array({{{"menu_id", 202}, {"quantity", 2}}})}});
    EXPECT_EQ(stockOf(202), 2.0);

    const Json table = order({tikka}, "paylater");
    // The tab took one tikka when it was placed and takes another with this round, which brings
    // the count from 2 to 0.
    post(ofOrder(table, "fire"),
         Json{{"cart",
               Json::array({{{"line_id", "202_new"},
                             {"menu_id", 202},
                             {"name", "Chicken Tikka"},
                             {"price", 650.0},
                             {"quantity", 1}}})}});
    EXPECT_EQ(stockOf(202), 0.0);

    // Both entries give back a unit of the same line and differ in restock alone, so the count
    // rises by one and not by two.
    post(ofOrder(sale, "refund"),
         Json{{"items",
               Json::array({{{"line_index", 0}, {"quantity", 1}, {"restock", true}},
                            {{"line_index", 0}, {"quantity", 1}, {"restock", false}}})},
              {"pin", "482913"}});
    EXPECT_EQ(stockOf(202), 1.0) << "only the unit marked for restock goes back";
    // The tab holds two tikkas, its first and the one fired later, so the void brings the count
    // from 1 to 3. The same void sent again must not bring it to 5.
    post(ofOrder(table, "void"), Json{{"pin", "482913"}, {"global_restock", true}});
    post(ofOrder(table, "void"), Json{{"pin", "482913"}, {"global_restock", true}});
    EXPECT_EQ(stockOf(202), 3.0) << "the voided round's two, once";
    // Two rotis were sold, yet the figure is not -2, because sales take nothing from an item that
    // is not counted.
    EXPECT_EQ(stockOf(302), 0.0);
}

// A dine-in's table reaches its receipt, sold at once or settled after its
// rounds; a takeaway names none.
TEST_F(FakeBackendBooks, ADineInsTableIsOnItsReceipt)
{
    const Json dineIn{{"order_type", "dinein"}, {"customer", {{"table_number", "7"}}}};
    const Json soldAtOnce = order({roti}, "cash", dineIn);
    const Json tab = order({roti}, "paylater", Json{{"order_type", "dinein"}, {"customer", {{"table_number", "5"}}}});
    // The settling request names the table again inside its customer, next to the order id, just
    // as the order did when it was placed.
    const Json settled = post(ofOrder(tab, "settle"),
                              Json{{"order_id", tab.at("order_id")},
                                   {"order_type", "dinein"},
                                   {"payment_method", "cash"},
                                   {"customer", {{"order_id", tab.at("order_id")}, {"table_number", "5"}}}});
    const Json takeaway = order({roti}, "card", Json{{"order_type", "pickup"}});

    EXPECT_EQ(soldAtOnce.at("receipt_data").value("table_number", ""), "7");
    EXPECT_EQ(settled.at("receipt_data").value("table_number", ""), "5");
    EXPECT_EQ(settled.at("receipt_data").value("order_type", ""), "dinein");
    // The member has to be absent for a takeaway; an empty table number would not do.
    EXPECT_FALSE(takeaway.at("receipt_data").contains("table_number"));
    EXPECT_EQ(takeaway.at("receipt_data").value("order_type", ""), "pickup");
}

TEST_F(FakeBackendBooks, ASaleKeepsTheCashHandedOverAndTheCashierName)
{
    const qint64 orderId = sell(cashSale("pos_cash_2", 1500));

    const Json detail = data("GET", QStringLiteral("/orders/%1").arg(orderId));
    // A new back end numbers its first order 1001.
    EXPECT_EQ(orderId, 1001);
    EXPECT_DOUBLE_EQ(detail.at("total").get<double>(), naansAndKebabTotal);
    // What was paid is the cash handed over, 1500, and not the total. The change shows nowhere as
    // a debt: the balance due is 0 and not a negative amount.
    EXPECT_DOUBLE_EQ(detail.at("amount_paid").get<double>(), 1500);
    EXPECT_DOUBLE_EQ(detail.at("balance_due").get<double>(), 0);
    EXPECT_EQ(detail.at("cashier_name"), "Bilal Ahmed");
}

TEST_F(FakeBackendBooks, AVoidGivesAHouseCreditChargeBackOnceWithTheReversalInTheLedger)
{
    const double owedBefore = balance();
    const qint64 orderId = sell(houseCreditSale("pos_2_2"));
    EXPECT_DOUBLE_EQ(balance(), owedBefore + naansAndKebabTotal);

    // Sent twice: a second give-back would leave the customer owing less than before the sale by
    // its whole total.
    voidOrder(orderId);
    voidOrder(orderId);

    EXPECT_DOUBLE_EQ(balance(), owedBefore);
    const Json entries = ledger();
    // Asserted and not just expected, since the checks below read the first two entries. The
    // reversal is a new entry on top of the charge, which stays in the ledger.
    ASSERT_GE(entries.size(), 2U) << entries.dump();
    EXPECT_EQ(entries.at(0).at("type"), "refund_credit") << entries.dump();
    EXPECT_EQ(entries.at(0).at("order_id"), orderId);
    EXPECT_DOUBLE_EQ(entries.at(0).at("amount").get<double>(), naansAndKebabTotal);
    EXPECT_EQ(entries.at(1).at("type"), "charge") << entries.dump();
    EXPECT_EQ(entries.at(1).at("order_id"), orderId);
}

// What a refund gave back already is not given back again by the void.
TEST_F(FakeBackendBooks, ARefundOfHouseCreditLinesLowersTheBalanceAndTheVoidGivesBackOnlyTheRest)
{
    const double owedBefore = balance();
    const qint64 orderId = sell(houseCreditSale("pos_3_2"));
    // The refund below names its line by the order_menu_id the back end gave it, so the stored
    // order has to be read first. Other tests here name the line by its index instead.
    const Json stored = data("GET", QStringLiteral("/orders/%1").arg(orderId));
    const Json naanLine = stored.at("cart").at(0);

    const Json refund =
        Json{{"items", Json::array({Json{{"order_menu_id", naanLine.at("order_menu_id")}, {"quantity", 1}}})},
             {"pin", sanaPin}};
    data("POST", QStringLiteral("/orders/%1/refund").arg(orderId), refund, "refund_1");

    EXPECT_DOUBLE_EQ(balance(), owedBefore + naansAndKebabTotal - oneNaanWithTax);
    EXPECT_EQ(ledger().at(0).at("type"), "refund_credit");
    EXPECT_DOUBLE_EQ(ledger().at(0).at("amount").get<double>(), oneNaanWithTax);

    // The naan was given back already. Giving back the full total now would leave the customer
    // owing oneNaanWithTax less than before the sale.
    voidOrder(orderId);

    EXPECT_DOUBLE_EQ(balance(), owedBefore);
    const Json entries = ledger();
    EXPECT_EQ(entries.at(0).at("type"), "refund_credit");
    EXPECT_EQ(entries.at(0).at("order_id"), orderId);
    EXPECT_DOUBLE_EQ(entries.at(0).at("amount").get<double>(), naansAndKebabTotal - oneNaanWithTax);
}

// A refund gives back what was paid for its units, the order's discount off
// and its tax on, rounded on all the order's refunded units together: the
// order's refunded amount is what its refunds gave back, and a house-credit
// refund lowers the balance by as much.
TEST_F(FakeBackendBooks, ARefundGivesBackWhatWasPaidForItsUnits)
{
    // One refund: the line by its index in the cart, the units of it, and the money expected back
    // for them.
    struct Step {
        int line;
        int quantity;
        double amount; // worked out by hand from what was paid
    };
    struct PaidBack {
        const char* name;
        QList<Line> lines;
        const char* tender;
        Json extra;
        double total;
        QList<Step> refunds;
        const char* paymentStatus;
    };
    // With type P the 10 is a percentage, so 1550 is lowered by 155 to 1395.
    const Json save10{{"code", "SAVE10"}, {"type", "P"}, {"discount", 10}};
    const Json imran{{"id", imranId}, {"customer_id", imranId}, {"name", "Imran Qureshi"}};
    const QList<Line> lemonadeAndKarahi{{401, "Mint Lemonade", 350, 1}, {402, "Chicken Karahi", 1200, 1}};
    const QList<Line> kebabsAndRaita{{403, "Seekh Kebab", 33, 3}, {404, "Raita", 100, 1}};
    // 1550 less 10 % plus 16 % of 1395; 1300 less 20 % plus 5 % of 1040; 199
    // less 10 % plus 16 % of 179.10 (with 10 more off, of 169.10): one kebab
    // was paid 34.45 and two 68.91.
    const PaidBack cases[] = {
        {"a coupon on cash",
         lemonadeAndKarahi,
         "cash",
         Json{{"coupon", save10}},
         1618.2,
         {{0, 1, 365.4}},
         "partially_refunded"},
        {"a manual discount on card, to the last unit",
         {{405, "Chicken Tikka", 650, 2}},
         "card",
         Json{{"manual_discount", {{"discount_type", "percentage"}, {"value_entered", 20}}}},
         1092,
         {{0, 1, 546}, {0, 1, 546}},
         "refunded"},
        {"two partial refunds of a discounted order",
         kebabsAndRaita,
         "cash",
         Json{{"coupon", save10}},
         207.76,
         {{0, 1, 34.45}, {0, 1, 34.46}},
         "partially_refunded"},
        {"a coupon and a manual discount on house credit",
         kebabsAndRaita,
         "khata",
         Json{{"coupon", save10},
              {"manual_discount", {{"discount_type", "fixed"}, {"value_entered", 10}}},
              {"customer", imran}},
         196.16,
         {{1, 1, 98.57}, {0, 3, 97.59}},
         "refunded"},
    };
    for (const PaidBack& paid : cases) {
        // Read anew in each round, because the cases share one back end and its customer.
        const double owedBefore = balance();
        const Json sale = order(paid.lines, paid.tender, paid.extra);
        EXPECT_DOUBLE_EQ(sale.at("total").get<double>(), paid.total) << paid.name;
        double refunded = 0;
        // Two kebabs one by one: the first is 33/199 of 207.76, or 34.4527, given back as 34.45.
        // Both together are 68.9055, rounded to 68.91, so the second brings 68.91 - 34.45 = 34.46.
        // Rounded alone, each would give 34.45 and a paisa would be lost. On house credit the
        // raita brings 98.57 and the three kebabs the rest, 196.16 - 98.57 = 97.59.
        for (const Step& step : paid.refunds) {
            const Json refund =
                post(ofOrder(sale, "refund"),
                     Json{{"items", Json::array({{{"line_index", step.line}, {"quantity", step.quantity}}})},
                          {"pin", sanaPin}});
            refunded += step.amount;
            EXPECT_DOUBLE_EQ(refund.at("refund_amount").get<double>(), step.amount) << paid.name;
            // refund_amount is this refund's own money, while refunded_amount is the running sum
            // over the order's refunds so far.
            EXPECT_DOUBLE_EQ(refund.at("refunded_amount").get<double>(), refunded) << paid.name;
        }
        const Json stored = data("GET", QStringLiteral("/orders/%1").arg(sale.at("order_id").get<qint64>()));
        EXPECT_EQ(stored.at("payment_status"), paid.paymentStatus) << paid.name;
        // The detail's totals carry the discount, so a refund priced from the detail gives its share back.
        const Json& totals = stored.at("totals");
        // Found by its code, so the place of the row among the totals does not matter.
        const auto discountRow = std::find_if(totals.begin(), totals.end(),
                                              [](const Json& row) { return row.value("code", "") == "discount"; });
        // Has to stop the test on failure, since the next line reads through the iterator.
        ASSERT_NE(discountRow, totals.end()) << paid.name << ": " << stored.dump();
        EXPECT_DOUBLE_EQ(discountRow->at("value").get<double>(), sale.at("discount_amount").get<double>()) << paid.name;
        const bool isCredit = QByteArray(paid.tender) == "khata";
        // Refunds of cash and card sales leave the customer's balance alone. The house-credit case
        // is refunded to the last unit, so its charge of 196.16 is gone again in the end.
        EXPECT_DOUBLE_EQ(balance(), owedBefore + (isCredit ? paid.total - refunded : 0)) << paid.name;
    }
}

TEST_F(FakeBackendBooks, TheZNamesASupervisorOnlyWhenAManagerAuthorisedTheClose)
{
    // Two rounds on one back end, first without a PIN and then with one. Each closes its shift, so
    // the next round can open another.
    for (const std::optional<QString>& pin :
         {std::optional<QString>(), std::optional<QString>(QString::fromLatin1(sanaPin))}) {
        const Json shift = data("POST", "/shifts", Json{{"opening_float", 5000.0}, {"user_id", bilalId}});
        Json close{{"counted_cash", 5000.0}};
        // Without a PIN the member is left out of the body and not sent as null.
        if (pin) {
            close["manager_pin"] = pin->toStdString();
        }
        const Json report =
            data("POST", QStringLiteral("/shifts/%1/close").arg(shift.at("shift").at("id").get<qint64>()), close)
                .at("z_report");
        EXPECT_EQ(report.at("cashier_name"), "Bilal Ahmed");
        if (pin) {
            // The default is null, so a missing name fails the comparison and prints the report
            // instead of throwing.
            EXPECT_EQ(report.value("closed_by_name", Json()), "Sana Raza") << report.dump();
        } else {
            // The name has to be absent, and not empty or the cashier's own.
            EXPECT_FALSE(report.contains("closed_by_name")) << report.dump();
        }
    }
}

struct VoidedOrderCase {
    const char* name;
    bool isWrittenOffByAWasteClose; // else voided in the hub
    const char* action;             // "settle", "fire" or "refund"
    const char* tender;             // the ticket's, as settled
    const char* message;
};

void PrintTo(const VoidedOrderCase& voided, std::ostream* out)
{
    *out << voided.name;
}

class VoidedOrderRefused : public FakeBackendBooks, public ::testing::WithParamInterface<VoidedOrderCase> { };

// A table's order written off while its ticket stayed on a register, then
// settled from that ticket (in cash, or charged to Imran above the amount that
// needs his approval), sent on with a new round or refunded: refused as
// voided, and the order, the shift's books, Imran's credit and the counted
// stock stay as they were.
TEST_P(VoidedOrderRefused, AsVoidedAndNothingChanges)
{
    const VoidedOrderCase& voided = GetParam();
    _shiftId = post("/shifts", Json{{"opening_float", 1000}}).at("shift").at("id");
    const Json table = order({tikka}, "paylater", Json{{"order_type", "dinein"}});
    // Two ways to the same state: the order is written off along with its shift, or voided by
    // itself while the shift stays open.
    if (voided.isWrittenOffByAWasteClose) {
        post(QStringLiteral("/shifts/%1/close-waste").arg(_shiftId), Json{{"manager_pin", sanaPin}});
    } else {
        post(ofOrder(table, "void"), Json{{"pin", sanaPin}});
    }
    const QString detailPath = QStringLiteral("/orders/%1").arg(table.at("order_id").get<qint64>());
    // From here on the state after the write-off is kept whole, to be compared once the late
    // ticket has been refused.
    const Json detail = data("GET", detailPath);
    const Json report = xReportOf(_shiftId);
    const double owed = balance();
    const Json entries = ledger();
    const double tikkasLeft = stockOf(tikka.menuId);

    // The ticket holds the order's own tikka, another tikka and two karahis: 650 + 650 + 2900 =
    // 4200, with 16 % tax 4872. That is above the 3000 from which house credit needs an approval
    // and no approval is sent, so if that rule were applied first, the answer would be 403
    // KHATA_APPROVAL_REQUIRED.
    Json cart = detail.at("cart");
    cart.push_back(
        Json{{"line_id", "202_late"}, {"menu_id", 202}, {"name", "Chicken Tikka"}, {"price", 650.0}, {"quantity", 1}});
    cart.push_back(Json{
        {"line_id", "101_late"}, {"menu_id", 101}, {"name", "Chicken Karahi"}, {"price", 1450.0}, {"quantity", 2}});
    // With what a refund sends: the unit it gives back and the manager's PIN.
    const Json ticket{{"order_id", table.at("order_id")},
                      {"cart", cart},
                      {"order_type", "dinein"},
                      {"payment_method", voided.tender},
                      {"payments", Json::array({Json{{"method", voided.tender}, {"amount", 4872.0}}})},
                      {"customer", Json{{"id", imranId}, {"customer_id", imranId}, {"name", "Imran Qureshi"}}},
                      {"client_uuid", "ord_1741497600000_1"},
                      {"items", Json::array({Json{{"line_index", 0}, {"quantity", 1}, {"restock", true}}})},
                      {"pin", sanaPin}};
    // One body serves the three actions. send() is used because the status and the error code are
    // what the test is after.
    const HttpResult refused = send("POST", ofOrder(table, voided.action), ticket, "settle_1_1741498800000");

    EXPECT_EQ(refused.status, 422) << refused.body.toStdString();
    EXPECT_EQ(refused.json().value("code", ""), "ORDER_VOIDED");
    EXPECT_EQ(refused.json().value("message", ""), voided.message);
    // Compared as whole documents, so a line added to the cart or one changed figure is enough to
    // fail.
    EXPECT_EQ(data("GET", detailPath), detail);
    EXPECT_EQ(xReportOf(_shiftId), report);
    EXPECT_DOUBLE_EQ(balance(), owed);
    EXPECT_EQ(ledger(), entries);
    // A round let through would take a tikka from stock, and a refund let through would put one
    // back, as its unit is marked for restock.
    EXPECT_EQ(stockOf(tikka.menuId), tikkasLeft);
}

INSTANTIATE_TEST_SUITE_P(Tickets, VoidedOrderRefused,
                         ::testing::Values(VoidedOrderCase{"SettledInCashAfterItsVoid", false, "settle", "cash",
                                                           "This order was voided and cannot be settled."},
                                           VoidedOrderCase{"SettledOnHouseCreditAfterItsVoid", false, "settle", "khata",
                                                           "This order was voided and cannot be settled."},
                                           VoidedOrderCase{"FiredAfterItsVoid", false, "fire", "paylater",
                                                           "This order was voided and cannot be sent to the kitchen."},
                                           VoidedOrderCase{"SettledInCashAfterAWasteClose", true, "settle", "cash",
                                                           "This order was voided and cannot be settled."},
                                           VoidedOrderCase{"RefundedAfterItsVoid", false, "refund", "cash",
                                                           "This order was voided and cannot be refunded."}),
                         [](const ::testing::TestParamInfo<VoidedOrderCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

// A tab whose first two rounds were fired before the back end saw it, sold
// online or synced from the queue: each round keeps its number and a batch of
// its own, and the next round is the third.
class RoundsOfANewTab : public FakeBackendBooks, public ::testing::WithParamInterface<bool> { };

TEST_P(RoundsOfANewTab, KeepTheirNumbersAndBatches)
{
    const bool isSyncedFromTheQueue = GetParam();
    // Makes a line that is fired already. A round of 0 means that the line names no round, so the
    // member is left out instead of being sent as 0.
    const auto fired = [](const char* lineId, qint64 round) {
        Json line{{"line_id", lineId}, {"menu_id", 302}, {"name", "Roti"},
                  {"price", 40.0},     {"quantity", 1},  {"is_fired", true}};
        if (round > 0) {
            line["batch_number"] = round;
        }
        return line;
    };
    // The first round's line names no round: it reads as round 1.
    const Json tab{{"cart", Json::array({fired("302_1", 0), fired("302_2", 2), fired("302_3", 1)})},
                   {"order_type", "dinein"},
                   {"payment_method", "paylater"},
                   {"customer", Json::object()},
                   {"client_uuid", "pos_tab_1"}};
    qint64 orderId = 0;
    // Both routes yield the server's order id, so the checks that follow are the same for either.
    if (isSyncedFromTheQueue) {
        orderId = syncOrders(Json::array({test::books::offlineSale(tab)})).at(0).at("server_order_id");
    } else {
        orderId = sell(tab);
    }

    const Json cart = data("GET", QStringLiteral("/orders/%1").arg(orderId)).at("cart");
    ASSERT_EQ(cart.size(), 3u) << cart.dump();
    EXPECT_EQ(cart.at(0).at("batch_number"), 1);
    EXPECT_EQ(cart.at(1).at("batch_number"), 2);
    EXPECT_EQ(cart.at(2).at("batch_number"), 1);
    // The first and the third line are apart in the cart and share a batch, so lines are grouped
    // by their round and not by their place.
    EXPECT_EQ(cart.at(0).at("order_batch_id"), cart.at(2).at("order_batch_id"));
    EXPECT_NE(cart.at(0).at("order_batch_id"), cart.at(1).at("order_batch_id"));
    const Json next =
        post(QStringLiteral("/orders/%1/fire").arg(orderId),
             Json{{"cart",
                   Json::array({Json{
                       {"line_id", "302_4"}, {"menu_id", 302}, {"name", "Roti"}, {"price", 40.0}, {"quantity", 1}}})}});
    // The number follows the highest round so far, 2. Counting the three lines would give 4, and
    // starting over would give 1.
    EXPECT_EQ(next.at("batch_number"), 3);
}

INSTANTIATE_TEST_SUITE_P(Routes, RoundsOfANewTab, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& route) {
    return route.param ? "SyncedFromTheQueue" : "SoldOnline";
});

struct BookedCase {
    const char* name;
    const char* action; // "refund" (one roti) or "void"
    const char* tender;
    QByteArray terminalId; // that sends it; the order's shift is open on terminal 2, another on terminal 1
    // Zero where no cash leaves that drawer: the money goes back by card or onto house credit, or
    // the request comes from terminal 3, which has no shift open.
    double givenBackInTerminal1sShift;
};

void PrintTo(const BookedCase& booked, std::ostream* out)
{
    *out << booked.name;
}

class GivenBackInAnotherShift : public FakeBackendBooks, public ::testing::WithParamInterface<BookedCase> { };

// A refund or void is booked to the shift open on the terminal that sends it:
// cash given back there for another shift's order comes off that shift's
// expected cash, a pay-out after it too, and its X and Z show it as cash back
// for other shifts, in none of their refund and void rows, while the order's
// own shift, still open on its terminal, keeps its sales. With no shift open,
// no shift pays.
TEST_P(GivenBackInAnotherShift, ComesOffTheDrawerThatPaidIt)
{
    const BookedCase& booked = GetParam();
    // The shift on terminal 2 is the one order() names, so the sale belongs to it. The shift
    // opened on terminal 1 below takes no orders of its own.
    _shiftId = data("POST", "/shifts", Json{{"opening_float", 1000.0}}, {}, "2").at("shift").at("id");
    // The customer is sent with each tender, so the house-credit case has someone to charge and
    // the others need no body of their own.
    const Json sale = order({roti}, booked.tender, Json{{"customer", {{"id", imranId}, {"name", "Imran Qureshi"}}}});
    const qint64 terminal1Shift =
        data("POST", "/shifts", Json{{"opening_float", 5000.0}}, {}, "1").at("shift").at("id").get<qint64>();
    // Taken after the sale and before the money goes back, so that the whole report can be
    // compared later.
    const Json ownBefore = xReportOf(_shiftId);

    // One body for both actions: a refund takes one roti of the two from it, 46.40 in cash, while
    // a void gives back the whole order, 92.80.
    const Json body{{"items", Json::array({{{"line_index", 0}, {"quantity", 1}}})}, {"pin", sanaPin}};
    data("POST", ofOrder(sale, booked.action), body, "booked_1", booked.terminalId);
    // Comes after the give-back, so the two must come off the drawer together, and the later one
    // may not replace the earlier.
    post(QStringLiteral("/shifts/%1/cash-drops").arg(terminal1Shift), Json{{"type", "paid_out"}, {"amount", 100}});

    // The float of 5000 less the pay-out of 100 is 4900. The cash refund leaves 4853.60 of it and
    // the cash void 4807.20; the other cases leave it whole.
    const double drawer = 4900 - booked.givenBackInTerminal1sShift;
    const Json paying = xReportOf(terminal1Shift);
    EXPECT_DOUBLE_EQ(paying.at("expected_cash").get<double>(), drawer) << paying.dump();
    // Zero and not negative: the cash given back is shown apart and does not lower the sales of a
    // shift that sold nothing.
    EXPECT_DOUBLE_EQ(paying.at("cash_sales").get<double>(), 0) << paying.dump();
    EXPECT_EQ(xReportOf(_shiftId), ownBefore);
    // Counts just what the X-report expects, so a variance would mean that the X and the Z
    // disagree about the drawer.
    const Json closing =
        post(QStringLiteral("/shifts/%1/close").arg(terminal1Shift), Json{{"counted_cash", drawer}}).at("z_report");
    EXPECT_DOUBLE_EQ(closing.at("cash_variance").get<double>(), 0) << closing.dump();
    for (const Json& report : {paying, closing}) {
        EXPECT_DOUBLE_EQ(report.at("other_shifts_cash_back").get<double>(), booked.givenBackInTerminal1sShift)
            << report.dump();
        EXPECT_EQ(report.at("refund_orders_count"), 0) << "no order of its own";
        EXPECT_DOUBLE_EQ(report.at("refund_orders_amount").get<double>(), 0) << report.dump();
        EXPECT_EQ(report.at("void_orders_count"), 0) << report.dump();
    }
}

// Two rotis: 92.80 in cash (16 % tax), 84 by card (5 %).
INSTANTIATE_TEST_SUITE_P(
    Orders, GivenBackInAnotherShift,
    ::testing::Values(BookedCase{"CashRefund", "refund", "cash", "1", 46.4},
                      BookedCase{"CashVoid", "void", "cash", "1", 92.8},
                      BookedCase{"CardRefund", "refund", "card", "1", 0},
                      BookedCase{"HouseCreditVoid", "void", "khata", "1", 0},
                      BookedCase{"CashRefundAtATerminalWithNoShiftOpen", "refund", "cash", "3", 0}),
    [](const ::testing::TestParamInfo<BookedCase>& testCase) { return std::string(testCase.param.name); });
