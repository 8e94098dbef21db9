// A damaged local database is said, not hidden: the quick check after an open
// and a failing healing step reach the state the shell watches and error
// reporting, and the file is left exactly as it was.
#include "pos/providers/database_health_notifier.h"

#include "core/platform/error_reporting_client.h"
#include "core/platform/error_reporting_options.h"
#include "core/services/telemetry_service.h"
#include "core/storage/local_database_service.h"
#include "engine/messenger.h"
#include "host/plugins/error_reporting_plugin.h"
#include "pos/providers/damaged_database.h"
#include "pos/providers/storage_provider.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/file_bytes.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

using test::await;
using test::breakTheCatalogue;
using test::openAndCheck;

struct DamageCase {
    const char* name;
    // Damages the file at `path` that `database` has just written and closed.
    void (*damage)(LocalDatabaseService& database, const QString& path);
    bool isDamaged;        // the quick check finds broken pages
    bool isHealingFailure; // a healing step fails at the open
    const char* reported;  // what the report says
};

void PrintTo(const DamageCase& damageCase, std::ostream* out)
{
    *out << damageCase.name;
}

// Marked current, but its tables are gone: healing has nothing to heal.
void dropTheOutbox(LocalDatabaseService& database, const QString&)
{
    openAndCheck(database);
    await(database.run(database, [](Db& db) { db.exec(QStringLiteral("DROP TABLE pos_outbox")); }));
    await(database.close());
}

// Error reporting to a back end on loopback. It is process-wide, so the
// suite's cases share one.
struct Reporting {
    Reporting()
    {
        backend.setReply(QStringLiteral("POST"), QStringLiteral("/error-reports"), {.status = 202});
        TelemetryService::instance().attach(client);
        ErrorReportingOptions options;
        options.address = backend.apiBaseUrl() + QStringLiteral("/error-reports");
        options.environment = QStringLiteral("test");
        await(TelemetryService::start(options, [] {}));
    }

    test::FakeBackend backend;
    Messenger messenger;
    ErrorReportingPlugin plugin{messenger};
    ErrorReportingClient client{messenger};
};

class DatabaseHealth : public ::testing::TestWithParam<DamageCase> {
protected:
    static void SetUpTestSuite() { _reporting = std::make_unique<Reporting>(); }
    // Gone while the application still runs: a case ends as its report
    // arrives, and a report's reply still under way at the program's exit
    // would outlive the event loop it needs to end.
    static void TearDownTestSuite() { _reporting.reset(); }

    DatabaseHealth() { _reporting->backend.clearRequests(); }

    QList<test::RecordedRequest> reports() const
    {
        return _reporting->backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/error-reports"));
    }

    static inline std::unique_ptr<Reporting> _reporting;
    test::TempAppFolder _folder;
    QString _path = _folder.appDataPath() + QStringLiteral("/databases/kestro_pos_local.db");
};

TEST_P(DatabaseHealth, IsPublishedReportedAndTheFileLeftAsItIs)
{
    const DamageCase& damage = GetParam();
    {
        LocalDatabaseService writer;
        damage.damage(writer, _path);
    }
    const QByteArray before = test::fileBytes(_path);
    LocalDatabaseService database{databaseOpenSteps()};
    const DatabaseHealthNotifier health(database);

    await(database.database());
    ASSERT_TRUE(test::waitUntil(&health, &NotifierBase::changed, [&health] {
        return health.state().integrity.verdict != DatabaseIntegrity::Verdict::unchecked;
    }));

    EXPECT_EQ(health.state().isDamaged(), damage.isDamaged);
    EXPECT_EQ(health.state().integrity.problems.isEmpty(), !damage.isDamaged);
    EXPECT_EQ(health.state().healingFailure.has_value(), damage.isHealingFailure);
    ASSERT_TRUE(_reporting->backend.waitForRequests(QStringLiteral("POST"), QStringLiteral("/error-reports"), 1));
    ASSERT_EQ(reports().size(), 1);
    const Json report = reports().first().json();
    EXPECT_EQ(report["exceptions"][0]["type"], "DatabaseError");
    EXPECT_NE(report["exceptions"][0]["value"].get<std::string>().find(damage.reported), std::string::npos)
        << report.dump();
    // Nothing replaced the file, cut it short or wrote over the damage.
    const QByteArray after = test::fileBytes(_path);
    EXPECT_EQ(after.size(), before.size());
    if (damage.isDamaged) {
        EXPECT_EQ(after, before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DatabaseHealth,
    ::testing::Values(DamageCase{"broken_pages_inside_a_whole_file", &breakTheCatalogue, true, false, "is damaged"},
                      DamageCase{"a_healing_step_that_fails", &dropTheOutbox, false, true, "self-healing"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The check runs after the first open; a holder built afterwards still sees
// its outcome.
TEST(DatabaseHealthHolder, StartsFromTheOutcomeOfAnEarlierOpen)
{
    test::TempAppFolder folder;
    LocalDatabaseService database{databaseOpenSteps()};
    openAndCheck(database);

    const DatabaseHealthNotifier health(database);

    EXPECT_EQ(health.state().integrity.verdict, DatabaseIntegrity::Verdict::intact);
    EXPECT_FALSE(health.state().isDamaged());
    EXPECT_EQ(health.state().healingFailure, std::nullopt);
}

} // namespace
