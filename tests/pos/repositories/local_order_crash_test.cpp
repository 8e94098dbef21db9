/*
 * Checks that a killed process leaves the order database whole. The test starts a separate writer
 * program on the same application folder, waits until it reports its first committed action, kills
 * it after a random delay and then opens the database itself to compare orders, outbox rows, daily
 * numbers, drawer cash and customer balances. The same database file is carried from round to
 * round, so each writer carries on from what the one before it left. The consistency queries
 * recompute the money from the stored movements and compare it with the stored totals.
 */
#include "pos/repositories/local_order_repository.h"

#include "core/storage/local_database_service.h"
#include "support/await.h"
#include "support/hang_timeout.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

namespace {

using test::await;

// As many kills as fit in the budget, but never fewer than the minimum
// however slow the machine.
constexpr int wantedKills = 150;
// Outranks the time budget: at 5 seconds a round the 60 seconds are gone after 12 kills, yet the
// loop goes on to 20.
constexpr int minimumKills = 20;
constexpr qint64 timeBudgetMs = 60'000;
constexpr int longestDelayMs = 25;

// Takes the first column of the first row, so the query must yield at least one row; the drawer
// query does so only while a shift is open.
QVariant scalar(LocalDatabaseService& database, const QString& sql)
{
    return await(database.run(database, [sql](Db& db) { return db.query(sql).first().first(); }));
}

qint64 count(LocalDatabaseService& database, const QString& sql)
{
    return scalar(database, sql).toLongLong();
}

// The drawer as its committed movements add up: the float, cash sales not
// voided, cash dropped in or out, and credit settled in cash.
const QString drawerFromMovementsSql =
    QStringLiteral("SELECT s.opening_float"
                   " + (SELECT COALESCE(SUM(total_amount), 0) FROM local_orders"
                   "    WHERE payment_method = 'cash' AND payment_status <> 'voided')"
                   " + (SELECT COALESCE(SUM(CASE json_extract(payload_json, '$.type') WHEN 'paid_in' THEN 1 ELSE -1 END"
                   "    * json_extract(payload_json, '$.amount')), 0) FROM pos_outbox WHERE action_type = 'cash_drop')"
                   " + (SELECT COALESCE(SUM(json_extract(payload_json, '$.amount')), 0) FROM pos_outbox"
                   "    WHERE action_type = 'khata_settle' AND json_extract(payload_json, '$.payment_method') = 'cash')"
                   " - s.current_cash FROM local_shifts s WHERE s.status = 'open'");

// Each customer's balance less what its committed credit sales (not voided)
// charged and plus what its queued settlements cleared; 0 for a sound ledger.
const QString customerDriftSql = QStringLiteral(
    "SELECT c.id, c.current_balance"
    " - (SELECT COALESCE(SUM(o.total_amount), 0) FROM local_orders o"
    "    WHERE o.payment_method = 'khata' AND o.payment_status <> 'voided' AND o.customer_id = c.id)"
    " + (SELECT COALESCE(SUM(json_extract(b.payload_json, '$.amount')), 0) FROM pos_outbox b"
    "    WHERE b.action_type = 'khata_settle' AND json_extract(b.payload_json, '$.customer_id') = c.id) AS drift,"
    " json_extract(c.data_json, '$.current_tab_balance') - c.current_balance AS record_drift"
    " FROM cached_customers c");

// Half of 0.01: the residue of adding binary fractions passes, while a difference of one whole
// cent fails.
constexpr double cent = 0.005;

// What a reopened database must show after any kill.
void expectConsistent(LocalDatabaseService& database, int kill)
{
    EXPECT_EQ(count(database,
                    QStringLiteral("SELECT COUNT(*) FROM local_orders o WHERE NOT EXISTS "
                                   "(SELECT 1 FROM pos_outbox b WHERE b.client_uuid = o.client_uuid)")),
              0)
        << "orders without their outbox row after kill " << kill;
    // The reverse of the check above, limited to order_create because cash drops are queued under
    // a client_uuid of their own that matches no order.
    EXPECT_EQ(
        count(database,
              QStringLiteral("SELECT COUNT(*) FROM pos_outbox b WHERE b.action_type = 'order_create' "
                             "AND NOT EXISTS (SELECT 1 FROM local_orders o WHERE o.client_uuid = b.client_uuid)")),
        0)
        << "queued orders without their order after kill " << kill;
    // The first ten characters of created_at are the date, so the same number may come back on
    // another day but not on the same one.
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
    // With a float of 5000, one cash sale of 32.25 and 10.15 paid out, the movements give 5022.10;
    // subtracting an equal current_cash leaves 0.
    EXPECT_NEAR(scalar(database, drawerFromMovementsSql).toDouble(), 0, cent)
        << "the drawer differs from its committed movements after kill " << kill;
    const QList<SqlRow> customers = await(database.run(database, [](Db& db) { return db.query(customerDriftSql); }));
    // Without a cached customer the loop below would check nothing and pass.
    EXPECT_FALSE(customers.isEmpty());
    for (const SqlRow& customer : customers) {
        // A charge of 32.25 and a settlement of 7.25 should leave a balance of 25.00: 25.00 -
        // 32.25 + 7.25 = 0.
        EXPECT_NEAR(customer.value(QStringLiteral("drift")).toDouble(), 0, cent)
            << "customer " << customer.value(QStringLiteral("id")).toLongLong()
            << " owes other than its committed charges and settlements after kill " << kill;
        EXPECT_NEAR(customer.value(QStringLiteral("record_drift")).toDouble(), 0, cent)
            << "customer " << customer.value(QStringLiteral("id")).toLongLong()
            << " shows another balance than it holds after kill " << kill;
    }
}

TEST(LocalOrderCrashSafety, AWriterKilledAtAnyInstantLeavesOrdersWholeNumbersUniqueAndMoneyWhereItWent)
{
    test::TempAppFolder folder;
    // The writer gets this path as its argument, so both processes work on the same database file.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    LocalDatabaseService database;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMs(0, longestDelayMs);
    QElapsedTimer elapsed;
    elapsed.start();

    int kills = 0;
    while (kills < minimumKills || (kills < wantedKills && elapsed.elapsed() < timeBudgetMs)) {
        QProcess writer;
        writer.start(QStringLiteral(LOCAL_ORDER_CRASH_WRITER), {dataHome});
        ASSERT_TRUE(writer.waitForStarted(test::hangTimeoutMs));
        // Waiting for the first output keeps the kill out of the writer's setup; if the writer
        // ends before printing, the wait fails and its error text is shown.
        ASSERT_TRUE(writer.waitForReadyRead(test::hangTimeoutMs)) << writer.readAllStandardError().toStdString();
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(test::hangTimeoutMs));
        // A writer that gave up by itself would end with a normal exit, so this proves the kill
        // struck a running process.
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << writer.readAllStandardError().toStdString();
        ++kills;

        expectConsistent(database, kills);
        // Closed before the next writer starts, so that the next check opens the file afresh after
        // the next kill.
        await(database.close());
        if (::testing::Test::HasFailure()) {
            break;
        }
    }

    // Each writer had committed action 0, a sale, before it was killed, so there is at least one
    // order per kill.
    EXPECT_GE(count(database, QStringLiteral("SELECT COUNT(*) FROM local_orders")), kills);
    EXPECT_EQ(
        await(database.run(database,
                           [](Db& db) { return db.query(QStringLiteral("PRAGMA integrity_check")).first().first(); }))
            .toString(),
        QStringLiteral("ok"));
}

} // namespace
