/*
 * Puts the local database into a state where outbox writes fail, and takes text snapshots of the
 * tables to show whether a failed action left anything behind. Both functions run their SQL inside
 * the database's own run call and block until it has finished.
 */
#include "pos/repositories/refused_queue.h"

#include "core/storage/local_database_service.h"
#include "support/await.h"

namespace test {

void refuseOutboxWrites(LocalDatabaseService& database)
{
    await(database.run(database, [](Db& db) {
        // The trigger stays in the database, so a second call on the same one fails on the
        // existing name.
        for (const char* change : {"INSERT", "UPDATE"}) {
            db.exec(QStringLiteral("CREATE TRIGGER refuse_outbox_%1 BEFORE %1 ON pos_outbox "
                                   "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                        .arg(QLatin1String(change)));
        }
    }));
}

QStringList actionTables(LocalDatabaseService& database)
{
    return await(database.run(database, [](Db& db) {
        QStringList rows;
        for (const char* table :
             {"local_orders", "daily_sequences", "local_shifts", "cached_customers", "pos_outbox"}) {
            // Rowid order keeps two snapshots comparable line by line.
            for (const SqlRow& row :
                 db.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)))) {
                QStringList columns;
                for (auto column = row.cbegin(); column != row.cend(); ++column) {
                    columns.append(column.key() + u'=' + column.value().toString());
                }
                rows.append(QLatin1String(table) + u' ' + columns.join(u','));
            }
        }
        return rows;
    }));
}

} // namespace test
