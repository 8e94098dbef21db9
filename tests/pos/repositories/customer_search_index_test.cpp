/*
 * Checks that the customer search returns the same ids in the same order as plain SQL over
 * cached_customers. The fixture fills the store with rows that share names, balances and telephone
 * numbers, then runs a fixed list of queries through searchCachedCustomers and through the SQL and
 * compares the id lists. One test compares the rows as first cached; the other applies a chain of
 * changes and compares again after each. The SQL reads the table at that moment, so a change the
 * search missed shows up as a difference.
 */
#include "pos/repositories/customer_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

namespace {

using test::await;

// The search in SQL, as the store ran it before it kept the searched columns in
// memory: the index must list the same customers in the same order.
const QString sqlMatches = QStringLiteral("SELECT id FROM cached_customers\n"
                                          "WHERE id IN (SELECT id FROM cached_customers\n"
                                          "WHERE name LIKE ? OR phone LIKE ?\n"
                                          "ORDER BY +name ASC LIMIT 30)\n"
                                          "ORDER BY name ASC");
// What a blank query lists. Both statements pick their ids in the inner select and sort again
// outside, because IN carries no order over. The unary plus on name in the statement above keeps
// SQLite from taking the inner order from an index on name.
const QString sqlLargestDebtors = QStringLiteral("SELECT id FROM cached_customers\n"
                                                 "WHERE id IN (SELECT id FROM cached_customers\n"
                                                 "ORDER BY current_balance DESC, updated_at DESC, name ASC LIMIT 30)\n"
                                                 "ORDER BY current_balance DESC, updated_at DESC, name ASC");

// Typed at the counter: names in any case, accented names (LIKE folds A to Z
// only), telephone fragments with and without separators, more than 30
// matches with equal names on the cut, misses, and the names the changes
// below give.
const QStringList queries = {"ali",     "ALI",      "Ali Khan", "khan",       "ålí", "ÅLÍ",   "Ål",      "0300",
                             "1112222", "0300-111", "300 1",    "+92",        "2 3", "zzz",   "Khan 0",  "  sana  ",
                             "' OR 1",  "a_i",      "100%",     "ali khan 1", "zed", "aaron", "offline", "twice",
                             "echoed",  "abe",      "ghost",    "elsewhere",  "nul"};

class CustomerSearchIndexTest : public test::CustomerStoreFixture {
protected:
    void SetUp() override
    {
        QList<CustomerModel> directory;
        const QStringList names = {"Ali Khan", "ali khan", "ALI KHAN", "Alina",    "Malik Ali", "Ålí Raza",
                                   "ålí raza", "Zara",     "Sana",     "Ali 100%", "Kamran",    "Ali"};
        const QStringList phones = {"0300-111 2222", "03001112222", "+92 300 1112222", "0321 4445555", "",
                                    "03001112222"};
        // 37 shares no factor with 90, so the ids cover 1000 to 1089 without a repeat, but out of
        // step with the insertion order. Index 1 gives id 1037, "ali khan", balance 53 % 7 = 4 and
        // "03001112222".
        for (int index = 0; index < 90; ++index) {
            directory << customer(1000 + (index * 37) % 90, names.at(index % names.size()), (index * 53) % 7, 5000,
                                  phones.at(index % phones.size()));
        }
        // The customer cached after these, one second later, has balance 6, the highest the loop
        // gives, so the blank query has to break a tie on updated_at.
        await(_customers.cacheCustomers(directory));
        _clock.advanceMs(1000);
        await(_customers.cacheCustomers({customer(2000, "Sana Later", 6, 5000, "0300 0000000")}));
    }

    QList<qint64> searchedIds(const QString& query)
    {
        QList<qint64> ids;
        for (const CustomerModel& customer : await(_customers.searchCachedCustomers(query))) {
            ids << customer.id;
        }
        return ids;
    }

    QList<qint64> sqlIds(const QString& query)
    {
        // The typed text goes into the pattern unescaped, so % and _ keep their LIKE meaning:
        // "a_i" becomes "%a_i%" and finds "Ali".
        const QString trimmed = query.trimmed();
        const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');
        QList<qint64> ids;
        for (const SqlRow& row : trimmed.isEmpty() ? rows(sqlLargestDebtors) : rows(sqlMatches, {pattern, pattern})) {
            ids << row.value(QStringLiteral("id")).toLongLong();
        }
        return ids;
    }

    // Adds a null and an all-space text to the query table to take the blank-query path. EXPECT
    // lets the remaining queries run after a mismatch.
    void expectSameAsSql(const QString& step)
    {
        for (const QString& query : queries + QStringList{QString(), QStringLiteral("   ")}) {
            EXPECT_EQ(searchedIds(query), sqlIds(query))
                << step.toStdString() << ", query \"" << query.toStdString() << '"';
        }
    }
};

TEST_F(CustomerSearchIndexTest, ListsWhatTheSqlSearchListsInTheSameOrder)
{
    expectSameAsSql(QStringLiteral("as cached"));
    // The table reaches past 30 matches with equal names on the cut.
    EXPECT_EQ(searchedIds(QStringLiteral("ali")).size(), 30);
    // Letters beyond A to Z match in their own case only, as LIKE has it.
    EXPECT_EQ(searchedIds(QStringLiteral("ålí")).size(), 7);
    // "Ålí Raza" and "ålí raza" both hold a small í, which does not fold to Í.
    EXPECT_TRUE(searchedIds(QStringLiteral("ÅLÍ")).isEmpty());
}

// Each change reaches the next search, whoever wrote it and however.
TEST_F(CustomerSearchIndexTest, FollowsEveryChangeOfTheCachedCustomers)
{
    const QString databasePath = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                     .filePath(QStringLiteral("databases/kestro_pos_local.db"));
    // The steps build on one another, so their order matters. In the direct update, 'z' sorts
    // above a timestamp that starts with a digit and so wins ties on balance. SQLite sorts text
    // above numbers, so the balance 'unknown' puts 1011 at the head of the blank-query list.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a back-end list", [&] { await(_customers.cacheCustomers({customer(1001, "Zed Ali", 9999, 5000, "0399")})); }},
        {"a credit sale", [&] { await(_customers.deductCreditBalanceLocally(1002, 40000)); }},
        {"a profile edit",
         [&] {
             await(_customers.updateLocalCustomerProfile(1003, Json{{"name", "Aaron Ali"}}));
         }},
        {"a customer created offline",
         [&] {
             CustomerModel offline = customer(-5, "Ali Offline", 0, 0, "0300 5555555");
             offline.clientUuid = QStringLiteral("key-ali");
             await(_customers.saveLocalCustomer(offline, false));
         }},
        {"the offline customer numbered", [&] { await(_customers.reconcileServerCustomerId("key-ali", 3000)); }},
        {"the offline customer merged",
         [&] {
             // Customer 1004 is already cached, so this reconcile has to merge two rows, where the
             // step before moved one to the unused id 3000.
             CustomerModel offline = customer(-6, "Ali Twice", 0, 0, "0300 6666666");
             offline.clientUuid = QStringLiteral("key-twice");
             await(_customers.saveLocalCustomer(offline, false));
             await(_customers.reconcileServerCustomerId("key-twice", 1004));
         }},
        {"a row replaced through its client key",
         [&] {
             // key-ali sits on row 3000 by now, so this save meets an existing row by its key
             // while the id 3001 is new.
             CustomerModel echoed = customer(3001, "Ali Echoed", 0, 0, "0300 7777777");
             echoed.clientUuid = QStringLiteral("key-ali");
             await(_customers.saveLocalCustomer(echoed, true));
         }},
        {"a statement of its own",
         [&] { exec(QStringLiteral("UPDATE cached_customers SET name = 'Abe', updated_at = 'z' WHERE id = 1005")); }},
        {"a row deleted", [&] { exec(QStringLiteral("DELETE FROM cached_customers WHERE id = 1005")); }},
        {"a change rolled back",
         [&] {
             // The rename runs first and the insert then fails, so the rollback undoes a change
             // already made. A search that kept it would list 1007 for "ghost".
             EXPECT_ANY_THROW(await(_database.run(_database, [](Db& database) {
                 database.transaction([&database] {
                     database.exec(QStringLiteral("UPDATE cached_customers SET name = 'Ghost Ali' WHERE id = 1007"));
                     database.exec(QStringLiteral("INSERT INTO cached_customers (id) VALUES (1008)"));
                 });
             })));
         }},
        {"the database closed and opened again",
         [&] {
             await(_database.close());
             await(_customers.deductCreditBalanceLocally(1009, 30000));
         }},
        {"another connection",
         [&] {
             {
                 // The inner block destroys the connection handle and the query before
                 // removeDatabase, because Qt warns about a connection still in use while a handle
                 // to it lives.
                 QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                 other.setDatabaseName(databasePath);
                 ASSERT_TRUE(other.open());
                 QSqlQuery(other).exec(QStringLiteral("UPDATE cached_customers SET name = 'Ali Elsewhere' "
                                                      "WHERE id = 1010"));
                 other.close();
             }
             QSqlDatabase::removeDatabase(QStringLiteral("other"));
         }},
        {"a name holding a NUL",
         [&] { exec(QStringLiteral("UPDATE cached_customers SET name = 'Ali' || char(0) || 'Nul' WHERE id = 1012")); }},
        {"a balance stored as text",
         [&] { exec(QStringLiteral("UPDATE cached_customers SET current_balance = 'unknown' WHERE id = 1011")); }},
    };
    // Runs the search before the first change, so the steps test how it follows a change and not
    // just how it first loads.
    expectSameAsSql(QStringLiteral("before any change"));
    for (const auto& [step, change] : changes) {
        change();
        expectSameAsSql(QString::fromLatin1(step));
    }
    // The comparisons alone would also pass if the second connection had written to some other
    // file; this shows that its rename reached the store.
    EXPECT_EQ(searchedIds(QStringLiteral("Ali Elsewhere")), QList<qint64>({1010}));
}

} // namespace
