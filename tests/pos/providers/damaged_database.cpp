/*
 * Writes database files for other tests, either whole and checked or with one page destroyed. The
 * damage is done in the file itself, so the database has to be filled, asked for the table's root
 * page and closed before that page is overwritten.
 */
#include "pos/providers/damaged_database.h"

#include "core/storage/local_database_service.h"
#include "support/await.h"
#include "support/wait_until.h"

#include <QFile>

#include <gtest/gtest.h>

namespace test {

namespace {

// Has to equal the page size of the file, because the offset of the damage is counted in it.
constexpr qint64 pageSize = 4096;

// Overwrites one page of the file in place: the file keeps its full length.
void overwritePage(const QString& path, qint64 page, const QByteArray& bytes)
{
    // Opening for reading and writing keeps the content; opening for writing alone would empty the
    // file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // SQLite counts pages from 1, so page 3 starts at byte 2 * 4096 = 8192.
    ASSERT_TRUE(file.seek((page - 1) * pageSize));
    ASSERT_EQ(file.write(bytes), pageSize);
}

} // namespace

void openAndCheck(LocalDatabaseService& database)
{
    await(database.database());
    ASSERT_TRUE(waitUntil(&database, &LocalDatabaseService::integrityChecked, [&database] {
        return database.integrity().verdict != DatabaseIntegrity::Verdict::unchecked;
    }));
}

void breakTheCatalogue(LocalDatabaseService& database, const QString& path)
{
    openAndCheck(database);
    const qint64 rootPage = await(database.run(database, [](Db& db) {
        db.transaction([&db] {
            // 400 rows with 200 characters each are at least 80000 bytes, about twenty pages, so
            // the root page leads to other pages and does not hold the rows itself.
            for (int item = 1; item <= 400; ++item) {
                db.exec(QStringLiteral("INSERT INTO cached_catalog (id, name, base_price, data_json, updated_at) "
                                       "VALUES (?, ?, 100, ?, '2025-03-09T10:05:00.000')"),
                        {item, QStringLiteral("Item %1").arg(item), QString(200, u'x')});
            }
        });
        return db.query(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'cached_catalog'"))
            .first()
            .first()
            .toLongLong();
    }));
    // Closing comes first, so no later write by the open database can cover the damage.
    await(database.close());
    overwritePage(path, rootPage, QByteArray(pageSize, '\xAB'));
}

} // namespace test
