#include "pos/repositories/local_order_repository.h"

#include "core/storage/local_database_service.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

namespace {

using test::await;

constexpr int wantedKills = 150;
constexpr qint64 timeBudgetMs = 15'000;
constexpr int longestDelayMs = 25;

qint64 count(LocalDatabaseService& database, const QString& sql)
{
    return await(database.run([sql](Db& db) { return db.query(sql).first().first().toLongLong(); }));
}

// What a reopened database must show after any kill.
void expectConsistent(LocalDatabaseService& database, int kill)
{
    EXPECT_EQ(count(database,
                    QStringLiteral("SELECT COUNT(*) FROM local_orders o WHERE NOT EXISTS "
                                   "(SELECT 1 FROM pos_outbox b WHERE b.client_uuid = o.client_uuid)")),
              0)
        << "orders without their outbox row after kill " << kill;
    EXPECT_EQ(count(database,
                    QStringLiteral("SELECT COUNT(*) FROM pos_outbox b WHERE NOT EXISTS "
                                   "(SELECT 1 FROM local_orders o WHERE o.client_uuid = b.client_uuid)")),
              0)
        << "outbox rows without their order after kill " << kill;
    EXPECT_EQ(count(database,
                    QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM local_orders "
                                   "GROUP BY substr(created_at, 1, 10), daily_seq HAVING COUNT(*) > 1)")),
              0)
        << "a daily number used twice after kill " << kill;
    // The next number of each day lies beyond every number stored that day.
    EXPECT_EQ(count(database,
                    QStringLiteral("SELECT COUNT(*) FROM local_orders o JOIN daily_sequences s "
                                   "ON s.seq_date = substr(o.created_at, 1, 10) WHERE o.daily_seq > s.last_seq")),
              0)
        << "a stored number beyond the day's counter after kill " << kill;
}

TEST(LocalOrderCrashSafety, AWriterKilledAtAnyInstantLeavesOrdersWholeAndNumbersUnique)
{
    test::TempAppFolder folder;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    LocalDatabaseService database;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMs(0, longestDelayMs);
    QElapsedTimer elapsed;
    elapsed.start();

    int kills = 0;
    while (kills < wantedKills && elapsed.elapsed() < timeBudgetMs) {
        QProcess writer;
        writer.start(QStringLiteral(LOCAL_ORDER_CRASH_WRITER), {dataHome});
        ASSERT_TRUE(writer.waitForStarted(5000));
        ASSERT_TRUE(writer.waitForReadyRead(10'000)) << writer.readAllStandardError().toStdString();
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(5000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << writer.readAllStandardError().toStdString();
        ++kills;

        expectConsistent(database, kills);
        await(database.close());
        if (::testing::Test::HasFailure()) {
            break;
        }
    }

    EXPECT_GE(kills, 20);
    EXPECT_GE(count(database, QStringLiteral("SELECT COUNT(*) FROM local_orders")), kills);
    EXPECT_EQ(await(database.run([](Db& db) {
                  return db.query(QStringLiteral("PRAGMA integrity_check")).first().first();
              })).toString(),
              QStringLiteral("ok"));
}

} // namespace
