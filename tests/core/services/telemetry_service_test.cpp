/*
 * Covers error reporting from the filter to the posted report. The first tests call the filter and
 * the context builder directly, with no client involved. The later ones attach a client to the
 * process-wide service and start it without an address, without a plug-in, or with a real plug-in
 * posting to a fake server. That last test follows one session in order: start, context sync,
 * reports, sign-out and one more report, and its request counts depend on that order.
 */
#include "core/services/telemetry_service.h"

#include "core/api/api_exception.h"
#include "core/config/terminal_config_service.h"
#include "core/platform/error_reporting_client.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"
#include "core/utils/detached_task.h"

#include "core/services/log_capture.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/manual_clock.h"
#include "support/qstring_printer.h"

#include "engine/messenger.h"
#include "host/plugins/error_reporting_plugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace {

// A terminal's stored configuration, built on in-memory stores.
class TerminalFixture {
public:
    // The store is opened first because the configuration service is created on it. Members are
    // initialized in declaration order, so `_preferences` has to stay above `config`.
    TerminalFixture()
        : _preferences(test::await(PreferencesStore::open(_backend)))
        , config(test::await(TerminalConfigService::create(*_preferences, _credentials)))
    {
    }

    // Stores a station session with values that differ from the unpaired defaults, for example
    // location 7 instead of 1, so a test can tell which of the two it got. The token contains
    // "secret-token", which a later test searches for.
    void pair()
    {
        test::await(config->saveTenantSession({.deviceToken = QStringLiteral("device-secret-token"),
                                               .locationId = 7,
                                               .locationName = QStringLiteral("Gulberg"),
                                               .subdomain = QStringLiteral("karachi-grill"),
                                               .tenantId = 42,
                                               .tenantName = QStringLiteral("Karachi Grill"),
                                               .terminalId = QStringLiteral("TERM-03"),
                                               .terminalName = QStringLiteral("Front Counter")}));
    }

    // Replaces the staff session; an empty token stands for an offline sign-in. Calling it again
    // with another role changes the role for the next context that is built.
    void signIn(QString token, QString role)
    {
        test::await(config->saveStaffSession(
            {.token = std::move(token), .staffId = 15, .name = QStringLiteral("Ayesha"), .role = std::move(role)}));
    }

private:
    InMemoryPreferencesBackend _backend;
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;

public:
    // Declared last, so it is destroyed before the stores it was created on.
    std::unique_ptr<TerminalConfigService> config;
};

// Turns the ordered tag list into a lookup by name. The order is lost and a repeated key would
// keep its last value, so a test that cares about either must compare `setTags` itself.
QMap<QString, QString> tagsOf(const ErrorReportingScopeUpdate& update)
{
    QMap<QString, QString> tags;
    for (const auto& [key, value] : update.setTags) {
        tags.insert(key, value);
    }
    return tags;
}

// Takes the error by value with its own type, so the pointer keeps that type. Passing it as a base
// class would slice it, and the type name and status code the tests rely on would be gone.
std::exception_ptr errorOf(auto error)
{
    return std::make_exception_ptr(std::move(error));
}

// Builds a report with a single entry in the "exceptions" list, the same place where the tests
// look in a posted report.
Json reportWith(const char* type, const char* value)
{
    return Json{{"exceptions", Json::array({Json{{"type", type}, {"value", value}}})}};
}

ErrorReportingOptions optionsFor(QString address)
{
    ErrorReportingOptions options;
    options.address = std::move(address);
    options.environment = QStringLiteral("test");
    return options;
}

// The sleep comes before the throw, so the failure happens after the task has been detached and
// not during the call. The clock is held by reference and must outlive the task.
QCoro::Task<> failAfter(const Clock& clock, std::chrono::milliseconds delay)
{
    co_await clock.sleep(delay);
    throw std::runtime_error("handler failed");
}

} // namespace

TEST(TelemetryFilter, DropsHangsAndOfflineNoiseAndSendsTheRest)
{
    // The report and the original error are judged separately: hangs are recognized by the
    // report's type or value, offline noise by the error. The same NETWORK_ERROR code is dropped
    // without a status but sent with 502, since a status means that the server did answer. A
    // time-out is sent as well.
    const struct {
        const char* name;
        Json report;
        std::exception_ptr hint;
        bool isSent;
    } cases[] = {
        {"hang by type", reportWith("App Hanging", "main thread stalled"), nullptr, false},
        {"hang by value", reportWith("Watchdog", "App hanging for 2000 ms"), nullptr, false},
        {"refused connection", reportWith("ApiException", "x"),
         errorOf(ApiException(QStringLiteral("CONNECTION_REFUSED"),
                              QStringLiteral("Could not reach server at the specified address."))),
         false},
        {"tls or other transport failure", reportWith("ApiException", "x"),
         errorOf(ApiException(QStringLiteral("NETWORK_ERROR"), QStringLiteral("Unable to connect to the POS server."))),
         false},
        {"host lookup", reportWith("std::runtime_error", "x"),
         errorOf(std::runtime_error("Failed host lookup: 'pos.example'")), false},
        {"connection error text", reportWith("std::runtime_error", "x"),
         errorOf(std::runtime_error("connectionError: reset")), false},
        {"time-out", reportWith("ApiException", "x"),
         errorOf(ApiException(QStringLiteral("TIMEOUT"), QStringLiteral("timed out"))), true},
        {"server answer", reportWith("ApiException", "x"),
         errorOf(ApiException(QStringLiteral("NETWORK_ERROR"), QStringLiteral("Bad gateway"), 502)), true},
        {"programming error", reportWith("std::logic_error", "index out of range"),
         errorOf(std::logic_error("index out of range")), true},
        {"no error at all", reportWith("Message", "hello"), nullptr, true},
    };
    // The log capture is made anew for each case, so the count of one line below belongs to that
    // case.
    for (const auto& testCase : cases) {
        const test::LogCapture log;
        const std::optional<Json> sent = TelemetryService::_beforeSendFilter(testCase.report, testCase.hint);
        EXPECT_EQ(sent.has_value(), testCase.isSent) << testCase.name;
        if (sent) {
            // A report that passes must come out unchanged.
            EXPECT_EQ(*sent, testCase.report) << testCase.name;
        } else {
            // A dropped report leaves exactly one line in the log, so the loss can still be
            // traced.
            EXPECT_EQ(log.linesContaining(QStringLiteral("🔇 [TelemetryService]: ")).size(), 1) << testCase.name;
        }
    }
}

TEST(TelemetryContext, AnUnpairedTerminalIsUnauthenticated)
{
    TerminalFixture terminal;
    const ErrorReportingScopeUpdate update = TelemetryService::contextFor(*terminal.config);
    // Compared as a list, so the order of the tags is fixed too. Values that are missing appear as
    // "none" or as a default such as location 1, and no tag is left out.
    const QList<QPair<QString, QString>> expected{
        {"tenant", "unauthenticated"}, {"tenant_id", "none"}, {"location_id", "1"},   {"terminal_id", "TERM-01"},
        {"terminal_name", "none"},     {"platform", "macOS"}, {"staff_role", "none"},
    };
    EXPECT_EQ(update.setTags, expected);
    EXPECT_FALSE(update.user.has_value());
    // Having no user is not enough: the update must also ask for removal, or a user set earlier
    // could stay in the scope.
    EXPECT_TRUE(update.isUserRemoved);
}

TEST(TelemetryContext, ASignedInStaffMemberBecomesTheReportingUser)
{
    TerminalFixture terminal;
    terminal.pair();
    terminal.signIn(QStringLiteral("staff-secret-token"), QStringLiteral("manager"));
    const ErrorReportingScopeUpdate update = TelemetryService::contextFor(*terminal.config);
    const QMap<QString, QString> tags = tagsOf(update);
    EXPECT_EQ(tags.value("tenant"), QStringLiteral("karachi-grill"));
    EXPECT_EQ(tags.value("tenant_id"), QStringLiteral("42"));
    EXPECT_EQ(tags.value("location_id"), QStringLiteral("7"));
    EXPECT_EQ(tags.value("terminal_id"), QStringLiteral("TERM-03"));
    EXPECT_EQ(tags.value("terminal_name"), QStringLiteral("Front Counter"));
    EXPECT_EQ(tags.value("staff_role"), QStringLiteral("manager"));
    ASSERT_TRUE(update.user.has_value());
    // The dumped text fixes the types as well: staff id 15 becomes the text "15", while location 7
    // stays a number.
    EXPECT_EQ(update.user->dump(), R"({"id":"15","username":"Ayesha","data":{"role":"manager","location_id":7}})");

    // Signs in again with an empty role, which is reported as "cashier" instead of an empty tag.
    terminal.signIn(QStringLiteral("staff-secret-token"), QString());
    EXPECT_EQ(tagsOf(TelemetryService::contextFor(*terminal.config)).value("staff_role"), QStringLiteral("cashier"));
}

TEST(TelemetryContext, AnOfflineSignInWithoutTokenHasNoStaffPart)
{
    TerminalFixture terminal;
    terminal.pair();
    // The staff id, name and role are stored here too, so it is the empty token alone that keeps
    // the staff part out.
    terminal.signIn(QString(), QStringLiteral("cashier"));
    const ErrorReportingScopeUpdate update = TelemetryService::contextFor(*terminal.config);
    EXPECT_EQ(tagsOf(update).value("staff_role"), QStringLiteral("none"));
    EXPECT_FALSE(update.user.has_value());
}

// The tests below use the process-wide service. Each attaches a client of its
// own, which starts with reporting off, so they hold in one process in any order.

TEST(TelemetryService, WithoutAnAddressTheAppRunsAndNothingIsReported)
{
    Messenger messenger;
    ErrorReportingClient client(messenger);
    // Attached before `init`, because the service is shared by the whole process and would
    // otherwise still hold an earlier test's client.
    TelemetryService::instance().attach(client);
    int runs = 0;
    const test::LogCapture log;
    test::await(TelemetryService::init([&runs] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(TelemetryService::instance().isEnabled());
    EXPECT_EQ(log.linesContaining(QStringLiteral("ℹ️ [TelemetryService]: ")).size(), 1);
    // With reporting off, capturing completes normally and returns the empty id, so callers need
    // not ask whether it is enabled.
    EXPECT_EQ(test::await(TelemetryService::captureException(errorOf(std::runtime_error("boom")), QString())),
              TelemetryService::emptyEventId);
}

TEST(TelemetryService, AFailedStartLeavesReportingOffAndStillRunsTheApp)
{
    Messenger messenger; // the error-reporting plug-in is missing
    ErrorReportingClient client(messenger);
    TelemetryService::instance().attach(client);
    int runs = 0;
    const test::LogCapture log;
    // An address is given this time, so the start is really attempted and fails at the missing
    // plug-in. The app callback must still run, and only once.
    test::await(TelemetryService::start(optionsFor(QStringLiteral("https://reports.example.invalid/ingest")),
                                        [&runs] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(TelemetryService::instance().isEnabled());
    EXPECT_EQ(log.linesContaining(QStringLiteral("🚨 [TelemetryService]: ")).size(), 1);
    TerminalFixture terminal;
    // Syncing while reporting is off must do no harm; an exception here would be rethrown by the
    // await and fail the test.
    test::await(TelemetryService::syncContext(*terminal.config));
    EXPECT_EQ(test::await(TelemetryService::captureException(errorOf(std::runtime_error("boom")), QString())),
              TelemetryService::emptyEventId);
}

TEST(TelemetryService, ReportsCarryTheContextAndNeverATokenOrPin)
{
    test::FakeBackend server;
    server.setReply(QStringLiteral("POST"), QStringLiteral("/error-reports"), {.status = 202});
    // Asks the server again on each call, so it shows the requests received up to that moment.
    const auto reports = [&server] {
        return server.requestsTo(QStringLiteral("POST"), QStringLiteral("/error-reports"));
    };

    Messenger messenger;
    // The real plug-in answers on this messenger, so the reports below pass through the client and
    // over HTTP to the fake server.
    ErrorReportingPlugin plugin(messenger);
    ErrorReportingClient client(messenger);
    TelemetryService::instance().attach(client);
    int runs = 0;
    test::await(TelemetryService::start(optionsFor(server.apiBaseUrl() + QStringLiteral("/error-reports")),
                                        [&runs] { ++runs; }));
    ASSERT_TRUE(TelemetryService::instance().isEnabled());
    EXPECT_EQ(runs, 1);

    TerminalFixture terminal;
    terminal.pair();
    terminal.signIn(QStringLiteral("staff-secret-token"), QStringLiteral("manager"));
    // Comes before the capture, as the report takes its tags and user from the context synced
    // here.
    test::await(TelemetryService::syncContext(*terminal.config));

    const QString id =
        test::await(TelemetryService::captureException(errorOf(std::logic_error("rule violated")), QString()));
    EXPECT_EQ(id.size(), 32);
    EXPECT_NE(id, TelemetryService::emptyEventId);
    // Waits for the post before counting. The assertions also stop the test before `reports()[0]`
    // is read from an empty list.
    ASSERT_TRUE(server.waitForRequests(QStringLiteral("POST"), QStringLiteral("/error-reports"), 1));
    ASSERT_EQ(reports().size(), 1);
    const Json report = reports()[0].json();
    // The id handed to the caller is the one in the posted report, so the two can be matched
    // later.
    EXPECT_EQ(report["event_id"], id.toStdString());
    EXPECT_EQ(report["exceptions"][0]["type"], "std::logic_error");
    EXPECT_EQ(report["tags"]["tenant"], "karachi-grill");
    EXPECT_EQ(report["tags"]["location_id"], "7");
    EXPECT_EQ(report["tags"]["platform"], "macOS");
    EXPECT_EQ(report["tags"]["staff_role"], "manager");
    EXPECT_EQ(report["tags"]["source_tag"], "app_version_service");
    EXPECT_EQ(report["user"]["id"], "15");
    // Searches the raw body and not single fields. "secret-token" is part of both the device token
    // and the staff token, so one search covers the two.
    EXPECT_FALSE(reports()[0].body.contains("secret-token"));

    // Offline noise is not sent at all.
    const QString dropped = test::await(TelemetryService::captureException(
        errorOf(ApiException(QStringLiteral("CONNECTION_REFUSED"),
                             QStringLiteral("Could not reach server at the specified address."))),
        QString()));
    // The filter also applies to captured errors, and the caller gets the empty id because nothing
    // was posted.
    EXPECT_EQ(dropped, TelemetryService::emptyEventId);

    // Sign-out keeps the station tags and drops the staff part.
    test::await(TelemetryService::clearUserContext());
    // A failure of a detached task (a button's action, say) is reported too.
    test::ManualClock clock(QDateTime(QDate(2025, 3, 9), QTime(10, 0)));
    // Nobody awaits this task, so its failure can reach the server only through the handling of
    // detached tasks.
    runDetached(failAfter(clock, std::chrono::seconds(1)), QStringLiteral("Test"));
    // Wakes the one-second sleep without real waiting, and the task then throws.
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(server.waitForRequests(QStringLiteral("POST"), QStringLiteral("/error-reports"), 2));
    // Exactly two: the logic error and this failure. A third would mean that the offline error had
    // been posted after all.
    ASSERT_EQ(reports().size(), 2);
    const Json later = reports()[1].json();
    EXPECT_EQ(later["exceptions"][0]["value"], "handler failed");
    EXPECT_EQ(later["tags"]["tenant"], "karachi-grill");
    EXPECT_EQ(later["tags"]["terminal_id"], "TERM-03");
    // After sign-out the staff tag is gone altogether, whereas a context synced without staff
    // carries it as "none".
    EXPECT_FALSE(later["tags"].contains("staff_role"));
    EXPECT_FALSE(later.contains("user"));
}
