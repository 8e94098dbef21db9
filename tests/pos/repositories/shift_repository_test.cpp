/*
 * Drives ShiftRepository through a real NetworkApiClient against a fake back end, and checks both
 * the request that went out and what was read from the answer. The fixture builds the chain from
 * stored settings to configuration, client and repository anew for each test. Some tests rely on
 * the back end's built-in behaviour, where the first shift opened gets id 41, and others script
 * the reply to a route. The repository's calls are coroutines, so they are run to their end with
 * test::await, or with test::failureOf where an ApiException is expected.
 */
#include "pos/repositories/shift_repository.h"

#include "core/api/api_exception.h"
#include "core/api/network_api_client.h"
#include "core/config/app_env.h"
#include "core/config/terminal_config_service.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"
#include "support/await.h"
#include "support/failure_of.h"
#include "support/fake_backend.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Pairs that begin with a string make this a JSON object and not an array of arrays. Notes with a
// count of zero stay in as keys.
const Json countedNotes = {{"5000", 1}, {"1000", 2}, {"500", 0}, {"100", 1},
                           {"50", 0},   {"20", 0},   {"10", 1},  {"coins", 0}};

// Wraps a body as a scripted answer. The status defaults to 200, so a test that passes only a body
// gets a successful reply.
test::ScriptedReply reply(Json body, int status = 200)
{
    test::ScriptedReply scripted;
    scripted.status = status;
    scripted.body = std::move(body);
    return scripted;
}

// A paired terminal (terminal 1) with cashier 7 signed in, whose server is the
// fake back end on loopback.
class ShiftRepositoryTest : public ::testing::Test {
protected:
    // The stored settings and the device token are in place before the configuration is created
    // from them. The server address follows once the configuration exists, and before any test
    // sends a request.
    void SetUp() override
    {
        // Built from the configured base domain, so the stored host keeps matching it when that
        // domain changes.
        const std::string tenantHost = (QStringLiteral("karahicorner.") + AppEnv::baseDomain()).toStdString();
        const Json stored{{"pos_tenant_id", 12},           {"pos_tenant_subdomain", "karahicorner"},
                          {"pos_tenant_host", tenantHost}, {"pos_location_id", 1},
                          {"pos_terminal_id", "1"},        {"pos_staff_id", 7}};
        _preferencesBackend = std::make_unique<InMemoryPreferencesBackend>(stored);
        test::await(
            _credentials.write(QStringLiteral("pos_device_token"), QStringLiteral("dvt_karahicorner_7f3a91c2")));
        _preferences = test::await(PreferencesStore::open(*_preferencesBackend));
        _config = test::await(TerminalConfigService::create(*_preferences, _credentials));
        test::await(_preferences->setString(QStringLiteral("pos_server_url"), _backend.apiBaseUrl()));
        _api = std::make_unique<NetworkApiClient>(*_config);
        _shifts = std::make_unique<ShiftRepository>(*_api);
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. If nothing was
    // sent, value(0) yields an empty request instead of reading past the end. Call it before a
    // second request goes out, as the count must be exactly one.
    test::RecordedRequest onlyRequest() const
    {
        const auto requests = _backend.requests();
        EXPECT_EQ(requests.size(), 1);
        return requests.value(0);
    }

    test::FakeBackend _backend;
    // The order of these members matters. They are destroyed in reverse, so the repository goes
    // before the client, the client before the configuration, and the preferences before the
    // backend they were opened on.
    std::unique_ptr<InMemoryPreferencesBackend> _preferencesBackend;
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<NetworkApiClient> _api;
    std::unique_ptr<ShiftRepository> _shifts;
};

// One shift's life against the seed back end: every call's request and what
// the register reads from the answer.
TEST_F(ShiftRepositoryTest, RunsAShiftFromOpeningToCloseAgainstTheBackEnd)
{
    const ShiftSummary opened = test::await(_shifts->openShift(5000, 7, QStringLiteral("Morning shift")));
    EXPECT_EQ(opened.id, 41);
    EXPECT_EQ(opened.userName, QStringLiteral("Bilal Ahmed"));
    EXPECT_EQ(opened.expectedCash, 5000.0);
    // Compares the raw text, so the key order and the form 5000.0 are part of what is checked.
    EXPECT_EQ(onlyRequest().body, R"({"opening_float":5000.0,"user_id":7,"notes":"Morning shift"})");

    const CurrentShiftResponse current = test::await(_shifts->getCurrentShift());
    EXPECT_TRUE(current.hasActiveShift);
    // ASSERT stops the test here, since the next line reads through the optional.
    ASSERT_TRUE(current.shift.has_value());
    EXPECT_EQ(current.shift->id, 41);

    CashDropPayload payOut;
    payOut.type = QStringLiteral("paid_out");
    payOut.amount = 500;
    payOut.reasonCode = QStringLiteral("general_expense");
    payOut.reasonNotes = QStringLiteral("Ice and cleaning supplies");
    payOut.managerPin = QStringLiteral("482913");
    const CashDropResult drop = test::await(_shifts->recordCashDrop(41, payOut));
    // The pay-out of 500 lowers the expected cash from 5000 to 4500, the figure the X report and
    // the handover then build on.
    EXPECT_EQ(drop,
              (CashDropResult{.success = true,
                              .message = QStringLiteral("Paid out recorded."),
                              .cashDropId = 9,
                              .newExpectedCash = 4500}));
    EXPECT_EQ(_backend.requestsTo("POST", "/shifts/41/cash-drops").value(0).json(), payOut.toJson());

    const XReportData xReport = test::await(_shifts->getXReport(41, QStringLiteral("482913")));
    EXPECT_EQ(_backend.requestsTo("GET", "/shifts/41/x-report").value(0).query, QStringLiteral("manager_pin=482913"));
    EXPECT_EQ(xReport.shiftId, 41);
    EXPECT_EQ(xReport.auditedByName, QStringLiteral("Sana Raza"));
    EXPECT_EQ(xReport.expectedCash, 4500.0);
    EXPECT_FALSE(xReport.isOffline);

    // The incoming cashier's PIN goes out without the blank typed after it.
    const ShiftSummary handedOver = test::await(_shifts->handoverShift(41, 8, QStringLiteral("5678 ")));
    EXPECT_EQ(_backend.requestsTo("POST", "/shifts/41/handover").value(0).body,
              R"({"incoming_staff_id":8,"incoming_staff_pin":"5678"})");
    // A handover yields a new shift with its own id, so the close below must use 42 and not 41.
    // The new float is the 4500 expected in the old drawer.
    EXPECT_EQ(handedOver.id, 42);
    EXPECT_EQ(handedOver.userId, 8);
    EXPECT_EQ(handedOver.openingFloat, 4500.0);

    CloseShiftPayload close;
    close.denominations = countedNotes;
    close.countedCash = 4480;
    const CloseShiftResult closed = test::await(_shifts->closeShift(42, close));
    EXPECT_EQ(_backend.requestsTo("POST", "/shifts/42/close").value(0).json(), close.toJson());
    EXPECT_TRUE(closed.success);
    ASSERT_TRUE(closed.zReport.has_value());
    EXPECT_EQ(closed.zReport->actualCash, 4480.0);
    // 4480 counted against 4500 expected leaves the drawer 20 short.
    EXPECT_EQ(closed.zReport->cashVariance, -20.0);

    // A register with no open shift is an ordinary answer, not an error.
    EXPECT_FALSE(test::await(_shifts->getCurrentShift()).hasActiveShift);
}

TEST_F(ShiftRepositoryTest, WasteCloseSendsItsPayloadAndYieldsTheUnwrappedReply)
{
    // Gives the waste close a shift to act on. Neither user nor notes are passed, so the float is
    // the sole key in the body.
    test::await(_shifts->openShift(2000));
    EXPECT_EQ(_backend.requests().value(0).body, R"({"opening_float":2000.0})");

    const Json answer =
        test::await(_shifts->closeWaste(41,
                                        CloseWastePayload{.reasonNote = QStringLiteral("End of Day Store Closeout"),
                                                          .managerPin = QStringLiteral("482913")}));

    EXPECT_EQ(_backend.requestsTo("POST", "/shifts/41/close-waste").value(0).body,
              R"({"reason_note":"End of Day Store Closeout","manager_pin":"482913"})");
    // The caller gets the record itself as plain JSON, with no envelope around it.
    EXPECT_EQ(answer, (Json{{"shift_id", 41}, {"voided_count", 0}, {"status", "closed"}}));
}

TEST_F(ShiftRepositoryTest, OmitsWhatTheCallerLeftEmpty)
{
    // The scripted id 5 replaces the back end's own numbering, and the X report route below is set
    // up for the same id.
    _backend.setReply("POST", "/shifts", reply({{"data", {{"shift", {{"id", 5}}}}}}));
    _backend.setReply("GET", "/shifts/5/x-report", reply({{"data", {{"x_report", {{"shift_id", 5}}}}}}));

    test::await(_shifts->openShift(1500.5, std::nullopt, QString()));
    test::await(_shifts->getXReport(5, QString()));

    const auto requests = _backend.requests();
    ASSERT_EQ(requests.size(), 2);
    // The user id and notes are left out altogether; they are not sent as null.
    EXPECT_EQ(requests[0].body, R"({"opening_float":1500.5})");
    EXPECT_EQ(requests[1].query, QString());
}

struct UnwrapCase {
    const char* name;
    Json reply;
    qint64 expectedId;
};

void PrintTo(const UnwrapCase& unwrapCase, std::ostream* out)
{
    *out << unwrapCase.name;
}

// ShiftRepositoryTest is already a GoogleTest fixture, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class ShiftReplies : public ShiftRepositoryTest, public ::testing::WithParamInterface<UnwrapCase> { };

// Opening and handover read `shift` inside `data` when they find it, else
// what they were given.
TEST_P(ShiftReplies, AreReadFromTheirInnermostRecord)
{
    // Both routes get the same body, so one table covers opening and handover.
    _backend.setReply("POST", "/shifts", reply(GetParam().reply));
    _backend.setReply("POST", "/shifts/3/handover", reply(GetParam().reply));

    EXPECT_EQ(test::await(_shifts->openShift(100)).id, GetParam().expectedId);
    EXPECT_EQ(test::await(_shifts->handoverShift(3, 8, QStringLiteral("5678"))).id, GetParam().expectedId);
}

// In the first case the outer id 1 loses to the inner 5. A null shift falls back to data, giving
// 6. A list under data is passed over for the outer record, giving 7, and a shift without data
// around it is still found, giving 8.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShiftReplies,
    ::testing::Values(UnwrapCase{"shift inside data", {{"data", {{"shift", {{"id", 5}}}}}, {"id", 1}}, 5},
                      UnwrapCase{"data itself", {{"data", {{"id", 6}, {"shift", nullptr}}}}, 6},
                      UnwrapCase{"a data list is not unwrapped", {{"data", {1, 2}}, {"id", 7}}, 7},
                      UnwrapCase{"no data", {{"shift", {{"id", 8}}}}, 8}));

TEST_F(ShiftRepositoryTest, XReportIsReadFromItsInnermostRecord)
{
    // Queued replies are used up in order: the first call gets the nested record and the second
    // the flat one.
    _backend.queueReply("GET", "/shifts/4/x-report", reply({{"data", {{"x_report", {{"shift_id", 4}}}}}}));
    _backend.queueReply("GET", "/shifts/4/x-report", reply({{"data", {{"shift_id", 9}, {"cash_sales", 12.5}}}}));

    EXPECT_EQ(test::await(_shifts->getXReport(4, QString())).shiftId, 4);
    const XReportData flat = test::await(_shifts->getXReport(4, QString()));
    // The id comes from the reply and not from the 4 that was asked for.
    EXPECT_EQ(flat.shiftId, 9);
    EXPECT_EQ(flat.cashSales, 12.5);
}

TEST_F(ShiftRepositoryTest, ARepliedValueThatIsNoObjectFailsAsATypeError)
{
    // Both replies have status 200, so the failure comes from the shape of the body alone and
    // surfaces as a JSON type error, not as an ApiException.
    _backend.setReply("POST", "/shifts/4/close-waste", reply(Json::array({1})));
    _backend.setReply("POST", "/shifts/4/cash-drops", reply(Json("recorded")));

    EXPECT_THROW(test::await(_shifts->closeWaste(4, {})), Json::type_error);
    EXPECT_THROW(test::await(_shifts->recordCashDrop(4, {})), Json::type_error);
}

struct RefusalCase {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture and must take the repository as a
    // parameter. Task<> drops the results, which lets calls with different return types share one
    // table.
    QCoro::Task<> (*call)(ShiftRepository&);
    int status;
    const char* code;
};

// The seed back end's refusals reach the caller as they are: the caller, not
// the repository, decides on the local path.
TEST_F(ShiftRepositoryTest, PassesRefusalsAndServerErrorsOnUnchanged)
{
    // Shift 41 must be open first: the X report and handover cases act on it, and the third case
    // is refused because it is there.
    test::await(_shifts->openShift(5000, 7));
    const RefusalCase cases[] = {
        {"a cashier's PIN for the X report",
         [](ShiftRepository& shifts) -> QCoro::Task<> { co_await shifts.getXReport(41, QStringLiteral("1234")); }, 403,
         "MANAGER_PIN_REQUIRED"},
        {"a wrong incoming PIN",
         [](ShiftRepository& shifts) -> QCoro::Task<> { co_await shifts.handoverShift(41, 8, QStringLiteral("0000")); },
         401, "INVALID_PIN"},
        {"a second shift", [](ShiftRepository& shifts) -> QCoro::Task<> { co_await shifts.openShift(100); }, 409,
         "SHIFT_ALREADY_OPEN"},
    };
    for (const RefusalCase& refusal : cases) {
        // Adds the case's name to any failure in this round of the loop.
        SCOPED_TRACE(refusal.name);
        const ApiException error = test::failureOf(refusal.call(*_shifts));
        EXPECT_EQ(error.status(), refusal.status);
        EXPECT_EQ(error.code(), QString::fromLatin1(refusal.code));
    }

    // A failing server must not look like a register without a shift, so the call throws instead
    // of returning hasActiveShift as false. The message in the body becomes the exception's
    // message.
    _backend.setReply("GET", "/shifts/current", reply({{"code", "DB_DOWN"}, {"message", "Try later."}}, 503));
    const ApiException error = test::failureOf(_shifts->getCurrentShift());
    EXPECT_EQ(error.status(), 503);
    EXPECT_EQ(error.message(), QStringLiteral("Try later."));
}

} // namespace
