/*
 * Runs the local database service against real SQLite files in a temporary app folder. A test
 * usually prepares a file through a raw connection, lets the service open it, and then inspects
 * the result with jobs sent to the service or through another raw connection. Opening is where
 * upgrades, column additions, permissions and healing take effect, so many tests close and open
 * again to see them. Other tests cover how failures, owners and captures travel between the caller
 * and the worker, and whether kept or direct statements leave a read open.
 */
#include "core/storage/local_database_service.h"
#include "engine/while_alive.h"
#include "pos/providers/storage_provider.h"

#include "core/storage/database_error.h"
#include "core/storage/raw_database_file.h"
#include "core/storage/schema_fixture.h"
#include "support/await.h"
#include "support/failure_of.h"
#include "support/file_bytes.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <stdexcept>

namespace {

using test::currentVersion;

// Collects debug lines while it lives.
class LogCapture {
public:
    // The handler is global to the process, so the previous one is kept and put back by the
    // destructor. The line list outlives the object and is cleared here, or a test would count
    // lines of an earlier one.
    LogCapture()
        : _previous(qInstallMessageHandler(&LogCapture::handle))
    {
        lines().clear();
    }
    ~LogCapture() { qInstallMessageHandler(_previous); }
    // A copy would put the previous handler back a second time, possibly while another capture is
    // active.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Counts lines that contain the text, not occurrences: a line holding it twice counts once.
    static qsizetype count(const QString& text)
    {
        qsizetype found = 0;
        for (const QString& line : lines()) {
            found += line.contains(text) ? 1 : 0;
        }
        return found;
    }

private:
    // Static because the Qt handler is a plain function pointer and gets no object to store lines
    // in.
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { lines().append(message); }

    QtMessageHandler _previous;
};

QString localTime(qint64 secondsAgo)
{
    // Local time without an offset, in the form 2024-01-01T00:00:00.000. Texts of this form sort
    // by time, so ages can be compared as strings.
    return QDateTime::currentDateTime().addSecs(-secondsAgo).toString(Qt::ISODateWithMs);
}

int permissionBits(const QString& path)
{
    struct stat info { };
    // A file that cannot be examined gives -1, which equals no permission set, so a missing file
    // fails the comparison.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return -1;
    }
    return static_cast<int>(info.st_mode & 0777);
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // The assertion returns from this helper only; the calling test goes on. Opening for writing
    // empties an existing file, so no old bytes remain behind shorter content.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A value of the column's declared kind, distinct per column, so a kept row
// can be compared column by column after an upgrade.
QVariant sampleValue(const test::ColumnSpec& column)
{
    // The second word of the definition is the kind: "total REAL NOT NULL" gives "REAL".
    const QString kind = QString::fromUtf8(column.definition).section(QLatin1Char(' '), 1, 1);
    const QString name = test::columnName(column);
    if (kind == QLatin1String("INTEGER")) {
        // A column name of nine characters gives 19 here and 9.5 as a REAL.
        return static_cast<qint64>(name.size() + 10);
    }
    if (kind == QLatin1String("REAL")) {
        return name.size() + 0.5;
    }
    return QStringLiteral("value of %1").arg(name);
}

// Creates a file in the shape of `version`. The extra statements run after the regular ones, so
// they can drop an index that was just made or add a stray table.
void buildFile(const QString& path, int version, const QStringList& extraStatements = {})
{
    test::RawDatabaseFile file(path);
    for (const QString& statement : test::statementsOfVersion(version) + extraStatements) {
        file.db().exec(statement);
    }
    file.setUserVersion(version);
}

// One row in every table that a file of `version` has.
void insertSampleRows(const QString& path, int version)
{
    test::RawDatabaseFile file(path);
    for (const test::TableSpec& table : test::schemaHistory()) {
        // The file has no such table yet, so an insert would fail.
        if (table.since > version) {
            continue;
        }
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (const test::ColumnSpec& column : table.columns) {
            // Names, marks and values grow together, which keeps the nth mark bound to the nth
            // column. Columns this version did not write are left out and take their defaults.
            if (test::isWrittenBy(column, version)) {
                names.append(test::columnName(column));
                marks.append(QStringLiteral("?"));
                values.append(sampleValue(column));
            }
        }
        file.db().exec(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(QString::fromUtf8(table.name), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            values);
    }
}

class LocalDatabaseServiceTest : public ::testing::Test {
protected:
    QList<SqlRow> query(const QString& sql)
    {
        // The service opens the file for the first job by itself, so a query also works as the
        // first call of a test. The service is passed as its own owner, so the result comes back
        // as long as it lives.
        return test::await(_service.run(_service, [sql](Db& database) { return database.query(sql); }));
    }

    QVariant scalar(const QString& sql)
    {
        // No row gives an invalid value, which keeps an empty result apart from a stored zero or
        // empty text.
        const QList<SqlRow> rows = query(sql);
        return rows.isEmpty() ? QVariant() : rows.first().first();
    }

    QStringList column(const QString& sql)
    {
        QStringList values;
        for (const SqlRow& row : query(sql)) {
            values.append(row.first().toString());
        }
        return values;
    }

    QSet<QString> indexNames()
    {
        // Names starting with sqlite_ belong to SQLite, which creates such indexes for UNIQUE and
        // PRIMARY KEY constraints.
        const QStringList names =
            column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%'"));
        return {names.begin(), names.end()};
    }

    // The order of these members matters. The path is built from the folder, which must exist
    // first, and destruction runs backwards, so the service ends before its folder goes.
    test::TempAppFolder _folder;
    QString _path = _folder.appDataPath() + QStringLiteral("/databases/kestro_pos_local.db");
    LocalDatabaseService _service{databaseOpenSteps()};
};

TEST_F(LocalDatabaseServiceTest, FreshFileHoldsExactlyTheCurrentSchemaInWalMode)
{
    // The open has to create the folders as well as the file.
    ASSERT_FALSE(QDir(_folder.appDataPath()).exists());

    test::await(_service.database());

    QStringList expected;
    for (QString statement : test::statementsOfCurrentShape()) {
        // SQLite keeps the text as written, less "IF NOT EXISTS" and the semicolon.
        statement.remove(QStringLiteral("IF NOT EXISTS "));
        if (statement.endsWith(QLatin1Char(';'))) {
            statement.chop(1);
        }
        expected.append(statement);
    }
    // Sorting by rowid gives the order of creation, so the statements are compared as a sequence
    // and not just as a set.
    EXPECT_EQ(column(QStringLiteral("SELECT sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid")),
              expected);
    // The list above follows the schema fixture and would accept any change made there too. These
    // fixed counts do not, so a new table or index means changing them.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")),
        9);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%'")),
        14);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")), currentVersion);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

TEST_F(LocalDatabaseServiceTest, FolderAndFilesAreOwnerOnlyAtCreationAndAtEveryOpen)
{
    const QString folder = QFileInfo(_path).absolutePath();
    const auto expectOwnerOnly = [&] {
        EXPECT_EQ(permissionBits(folder), 0700);
        // The empty suffix stands for the main file. The other two exist while a database in WAL
        // mode is open, so the check must run before a close.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            EXPECT_EQ(permissionBits(_path + suffix), 0600) << suffix.toStdString();
        }
    };
    test::await(_service.database());
    expectOwnerOnly();

    test::await(_service.close());
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // The results are not checked: SQLite normally removes these two side files when the last
    // connection closes, so they may be gone. The main file and the folder remain and must be
    // tightened again by the next open.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        ::chmod(QFile::encodeName(_path + suffix).constData(), 0644);
    }
    test::await(_service.database());
    expectOwnerOnly();
}

// The parameter is the version the file is built as.
class UpgradeFromEveryVersion : public LocalDatabaseServiceTest, public ::testing::WithParamInterface<int> { };

TEST_P(UpgradeFromEveryVersion, ReachesTheCurrentShapeAndKeepsEveryRow)
{
    const int version = GetParam();
    buildFile(_path, version);
    insertSampleRows(_path, version);

    test::await(_service.database());

    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")), currentVersion);
    QSet<QString> expectedIndexes;
    for (const test::TableSpec& table : test::schemaHistory()) {
        const QString name = QString::fromUtf8(table.name);
        QSet<QString> expectedColumns;
        for (const test::ColumnSpec& spec : table.columns) {
            expectedColumns.insert(test::columnName(spec));
        }
        for (const test::ColumnSpec& index : table.indexes) {
            // Takes the sixth word as the index name: in "CREATE INDEX IF NOT EXISTS idx_a ON t",
            // counting from 0, word 5 is "idx_a". A definition worded differently, such as with
            // UNIQUE, would yield the wrong word.
            expectedIndexes.insert(QString::fromUtf8(index.definition).section(QLatin1Char(' '), 5, 5));
        }
        const QStringList columns = column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(name));
        // Compared as sets, because SQLite puts an added column last and an upgraded table may
        // therefore have another column order than a fresh one.
        EXPECT_EQ(QSet<QString>(columns.begin(), columns.end()), expectedColumns) << table.name;

        const QList<SqlRow> rows = query(QStringLiteral("SELECT * FROM %1").arg(name));
        // The upgrade creates tables newer than the file, and they must start empty.
        if (table.since > version) {
            EXPECT_TRUE(rows.isEmpty()) << table.name;
            continue;
        }
        ASSERT_EQ(rows.size(), 1) << table.name;
        for (const test::ColumnSpec& spec : table.columns) {
            if (test::isWrittenBy(spec, version)) {
                // Both sides are compared as text, so a difference in the numeric type that comes
                // back does not matter. Columns the old version did not write are not compared.
                EXPECT_EQ(rows.first().value(test::columnName(spec)).toString(), sampleValue(spec).toString())
                    << table.name << "." << spec.definition;
            }
        }
    }
    EXPECT_EQ(indexNames(), expectedIndexes);
}

// The current version too: a file written before its columns added at open.
INSTANTIATE_TEST_SUITE_P(Versions, UpgradeFromEveryVersion, ::testing::Range(1, currentVersion + 1));

// Its shifts read no cash kept apart, and its orders keep naming their shift
// in `shift_id` alone and name no other terminal.
TEST_F(LocalDatabaseServiceTest, AnOlderFileOfTheCurrentVersionGainsTheColumnsAddedAtOpenAndItsRowsKeepTheirReading)
{
    buildFile(_path, currentVersion);
    insertSampleRows(_path, currentVersion);

    // The first open adds the missing columns. The second finds them in place and must neither
    // fail nor change the rows, although the version number is the same throughout.
    for (int open = 0; open < 2; ++open) {
        test::await(_service.database());
        EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")), currentVersion);
        EXPECT_EQ(scalar(QStringLiteral("SELECT tab_settlements_cash FROM local_shifts")), QVariant(0.0));
        EXPECT_EQ(scalar(QStringLiteral("SELECT cash_refunded_for_other_shifts FROM local_shifts")), QVariant(0.0));
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT COUNT(*) FROM local_orders WHERE shift_id IS NOT NULL AND local_shift_id "
                                  "IS NULL AND server_shift_id IS NULL AND other_terminal_id IS NULL")),
            QVariant(1));
        test::await(_service.close());
    }
}

// `builtAs` chooses the shape of the file and `markedAs` the version number written into it.
// Different values give a file whose contents are ahead of its mark.
struct UpgradeCase {
    const char* name;
    int builtAs;
    int markedAs;
    QStringList tweaks;
    QStringList presentIndexes;
    QStringList absentIndexes;
};

// GoogleTest finds this overload by the argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const UpgradeCase& upgrade, std::ostream* out)
{
    *out << upgrade.name;
}

class UpgradeBlocks : public LocalDatabaseServiceTest, public ::testing::WithParamInterface<UpgradeCase> { };

TEST_P(UpgradeBlocks, RunOnlyAboveTheFileVersionAndSkipWhatExists)
{
    const UpgradeCase& upgrade = GetParam();
    buildFile(_path, upgrade.builtAs, upgrade.tweaks);
    {
        test::RawDatabaseFile file(_path);
        // Replaces the mark that `buildFile` wrote. In the case built as 8 and marked 7, the open
        // runs the step for version 8 on a file that already has its result.
        file.setUserVersion(upgrade.markedAs);
    }

    test::await(_service.database());

    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")), currentVersion);
    const QSet<QString> indexes = indexNames();
    for (const QString& index : upgrade.presentIndexes) {
        EXPECT_TRUE(indexes.contains(index)) << index.toStdString();
    }
    for (const QString& index : upgrade.absentIndexes) {
        EXPECT_FALSE(indexes.contains(index)) << index.toStdString();
    }
}

// In the version 5 case an index from an earlier block is dropped beforehand. It must stay absent,
// since blocks at or below 5 do not run, while indexes of later blocks must appear. The version 1
// case does the same with an index from the first version.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeBlocks,
    ::testing::Values(
        UpgradeCase{"version5SkipsEarlierBlocks",
                    5,
                    5,
                    {QStringLiteral("DROP INDEX idx_local_orders_server_id")},
                    {QStringLiteral("idx_customer_client_uuid"), QStringLiteral("idx_catalog_sort_order")},
                    {QStringLiteral("idx_local_orders_server_id")}},
        UpgradeCase{"existingColumnIsSkipped", 8, 7, {}, {QStringLiteral("idx_catalog_sort_order")}, {}},
        UpgradeCase{"version1IndexesAreNotRecreated",
                    1,
                    1,
                    {QStringLiteral("DROP INDEX idx_customer_phone")},
                    {QStringLiteral("idx_local_orders_created"), QStringLiteral("idx_local_orders_shift_id")},
                    {QStringLiteral("idx_customer_phone")}}),
    [](const ::testing::TestParamInfo<UpgradeCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(LocalDatabaseServiceTest, FailedUpgradeLeavesTheFileAsItWasAndTheNextCallTriesAgain)
{
    // A stray local_orders without the indexed columns makes an unguarded step fail.
    buildFile(_path, 1, {QStringLiteral("CREATE TABLE local_orders (x TEXT)")});
    insertSampleRows(_path, 1);

    // The open fails at the stray table, after which the file must show no trace of the attempt:
    // version 1, no `daily_sequences` table and the one outbox row still there.
    EXPECT_THROW(test::await(_service.database()), DatabaseError);
    {
        test::RawDatabaseFile file(_path);
        EXPECT_EQ(file.userVersion(), 1);
        EXPECT_TRUE(
            file.db().query(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'daily_sequences'")).isEmpty());
        EXPECT_EQ(file.db().query(QStringLiteral("SELECT COUNT(*) AS n FROM pos_outbox")).first().value("n"), 1);
        // Removes the obstacle, so the next call can succeed. It is made on the same service
        // object, which shows that a failed open is not remembered.
        file.db().exec(QStringLiteral("DROP TABLE local_orders"));
    }

    test::await(_service.database());
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")), currentVersion);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM pos_outbox")), 1);
}

TEST_F(LocalDatabaseServiceTest, NewerFileOpensAndHealsWithoutSchemaChanges)
{
    {
        test::RawDatabaseFile file(_path);
        // The first statement creates `pos_outbox`, so this is the only table in the file. Any
        // table the open added would show up in the name list below.
        file.db().exec(test::statementsOfVersion(currentVersion).first());
        file.db().exec(
            QStringLiteral("INSERT INTO pos_outbox (client_uuid, action_type, payload_json, status, created_at) "
                           "VALUES ('a', 'order_create', '{}', 'syncing', ?)"),
            {localTime(0)});
        file.setUserVersion(9);
    }

    test::await(_service.database());

    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")), 9);
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'")),
              QStringList{QStringLiteral("pos_outbox")});
    // Healing ran although no upgrade did: the row was written as "syncing".
    EXPECT_EQ(scalar(QStringLiteral("SELECT status FROM pos_outbox")).toString(), QStringLiteral("pending"));
}

struct BadFileCase {
    const char* name;
    // A plain function pointer, so the lambdas in the cases cannot capture anything. It gets the
    // bytes of a healthy file and returns the damaged ones.
    QByteArray (*bytes)(const QByteArray& healthyFile);
};

void PrintTo(const BadFileCase& badFile, std::ostream* out)
{
    *out << badFile.name;
}

class BadFiles : public LocalDatabaseServiceTest, public ::testing::WithParamInterface<BadFileCase> { };

TEST_P(BadFiles, FailTheOpenClearlyAndAreLeftUntouched)
{
    {
        test::RawDatabaseFile file(_path);
        for (const QString& statement : test::statementsOfVersion(currentVersion)) {
            file.db().exec(statement);
        }
        file.setUserVersion(currentVersion);
        // The 500 rows spread over several pages, so a file cut short really loses data. One
        // transaction commits them together instead of one at a time.
        file.db().transaction([&file] {
            for (int row = 0; row < 500; ++row) {
                file.db().exec(
                    QStringLiteral("INSERT INTO pos_outbox (client_uuid, action_type, payload_json, created_at) "
                                   "VALUES (?, 'order_create', '{}', '2024-01-01T00:00:00.000')"),
                    {QStringLiteral("key-%1").arg(row)});
            }
        });
    }
    // The block above has ended, so the raw connection no longer holds the file when its bytes are
    // read and replaced.
    const QByteArray damaged = GetParam().bytes(test::fileBytes(_path));
    writeBytes(_path, damaged);

    const DatabaseError error = test::failureOf<DatabaseError>(_service.database());
    const QString message = QString::fromUtf8(error.what());
    EXPECT_TRUE(message.contains(QStringLiteral("Could not open the local database"))) << error.what();
    // SQLite words the failure by what it meets: "not a database" for an unreadable header,
    // "malformed" for a valid header whose pages do not fit. Either is accepted in each case.
    EXPECT_TRUE(message.contains(QStringLiteral("not a database")) || message.contains(QStringLiteral("malformed")))
        << error.what();
    // Byte for byte the same, so the failed open neither repaired the file nor put a new one in
    // its place.
    EXPECT_EQ(test::fileBytes(_path), damaged);
}

// The header of an SQLite file is 100 bytes long, so 60 bytes end inside it. With pages of 4096
// bytes, three pages are 12288 bytes, which leaves the header whole but the rest of the file
// missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(BadFileCase{"garbage", [](const QByteArray&) { return QByteArray(8192, 'x'); }},
                      BadFileCase{"cutInsideTheHeader", [](const QByteArray& file) { return file.left(60); }},
                      BadFileCase{"cutAfterThreePages", [](const QByteArray& file) { return file.left(3 * 4096); }},
                      BadFileCase{"cutInHalf", [](const QByteArray& file) { return file.left(file.size() / 2); }}),
    [](const ::testing::TestParamInfo<BadFileCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(LocalDatabaseServiceTest, ConcurrentFirstCallersShareOneOpenAndCloseMakesTheNextCallOpenAgain)
{
    // A file marked current but without tables: every open logs one healing warning.
    {
        test::RawDatabaseFile file(_path);
        file.setUserVersion(currentVersion);
    }
    const LogCapture log;
    const QString healingWarning = QStringLiteral("Warning during outbox self-healing/pruning: ");

    QCoro::Task<> first = _service.database();
    // Called before the first is awaited, so it arrives while that open is still under way. One
    // warning for both shows that the file was opened once.
    QCoro::Task<> second = _service.database();
    test::await(std::move(first));
    test::await(std::move(second));
    EXPECT_EQ(LogCapture::count(healingWarning), 1);

    test::await(_service.database());
    EXPECT_EQ(LogCapture::count(healingWarning), 1);

    test::await(_service.close());
    // A second close in a row must finish without an effect; only the following call opens the
    // file again and logs the second warning.
    test::await(_service.close());
    test::await(_service.database());
    EXPECT_EQ(LogCapture::count(healingWarning), 2);
}

// The file is set aside while its quick check may still read it and while a
// second reader keeps SQLite from folding the -wal in, so all three files move.
TEST_F(LocalDatabaseServiceTest, ASetAsideFileMovesWithItsWalAndShmOwnerOnlyAndAFreshOneStarts)
{
    // This is the first call in the test, so it also opens the database.
    query(QStringLiteral("INSERT INTO cached_settings (key, value_json, updated_at) VALUES ('tenant_id', '99', '')"));
    const QString aside = QFileInfo(_path).absolutePath() + QStringLiteral("/kestro_pos_local-tenant99-x.db");
    const QStringList suffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};
    const LogCapture log;
    {
        // Lives to the end of the block, so the move and the checks of the moved files happen
        // while this second connection is open.
        test::RawDatabaseFile reader(_path);
        reader.db().query(QStringLiteral("SELECT COUNT(*) FROM cached_settings"));
        QStringList announced;
        QObject::connect(&_service, &LocalDatabaseService::fileSetAside, &_service,
                         [&announced](const QString& path) { announced.append(path); });

        // The label becomes part of the new file name, and the 2 is reported in the log as the
        // number of unsent records.
        EXPECT_EQ(test::await(_service.setAside(QStringLiteral("tenant99-x"), 2)), aside);

        EXPECT_EQ(announced, QStringList{aside});
        for (const QString& suffix : suffixes) {
            EXPECT_FALSE(QFile::exists(_path + suffix)) << suffix.toStdString();
            EXPECT_EQ(permissionBits(aside + suffix), 0600) << suffix.toStdString();
        }
    }
    EXPECT_EQ(LogCapture::count(QStringLiteral("holds 2 record(s) the back end never took")), 1);
    // The verdict belongs to the file in use, so it starts over once that file has been moved
    // away.
    EXPECT_EQ(_service.integrity().verdict, DatabaseIntegrity::Verdict::unchecked);

    // This query opens the fresh file: the table exists but does not hold the row inserted at the
    // start.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM cached_settings")), 0);
    // The row may still be in the -wal and not in the main file, so finding it here depends on the
    // companions having moved under the matching name.
    test::RawDatabaseFile setAsideFile(aside);
    EXPECT_EQ(setAsideFile.db().query(QStringLiteral("SELECT value_json FROM cached_settings")).size(), 1);
}

TEST_F(LocalDatabaseServiceTest, ASetAsideThatCannotMoveTheFileFailsAndKeepsItInUse)
{
    query(QStringLiteral("INSERT INTO cached_settings (key, value_json, updated_at) VALUES ('tenant_id', '99', '')"));

    // No file system takes a name this long.
    const DatabaseError error = test::failureOf<DatabaseError>(_service.setAside(QString(300, QLatin1Char('x')), 0));

    EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Could not set the local database aside")))
        << error.what();
    // No file of the set-aside name pattern may exist, so the failed move left no part behind. The
    // query after it shows that the service still reads the original file.
    EXPECT_EQ(QDir(QFileInfo(_path).absolutePath()).entryList({QStringLiteral("kestro_pos_local-*")}), QStringList());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM cached_settings")), 1);
}

// A screen that never reads the database (the pairing screen) creates no
// file, and a service that was never asked for anything ends without waiting.
TEST_F(LocalDatabaseServiceTest, AServiceAskedForNothingCreatesNoFileAndEndsAtOnce)
{
    {
        LocalDatabaseService neverAsked;
    }
    // Closing a service that never opened must finish, and must not open the file on the way.
    test::await(_service.close());

    EXPECT_FALSE(QFileInfo::exists(_path));
}

TEST_F(LocalDatabaseServiceTest, ConcurrentCallersAllReceiveTheFailureOfTheSharedOpen)
{
    writeBytes(_path, QByteArray(8192, 'x'));

    QCoro::Task<> first = _service.database();
    QCoro::Task<> second = _service.database();
    EXPECT_THROW(test::await(std::move(first)), DatabaseError);
    // The second caller waited on the same open and must get its error too, rather than hang or
    // succeed.
    EXPECT_THROW(test::await(std::move(second)), DatabaseError);
}

// What the open steps below did, in order; they run on the database worker.
QStringList& stepsRun()
{
    // Static so that the steps, which capture nothing, can reach it. The test reads it only after
    // awaiting the calls that run the steps.
    static QStringList steps;
    return steps;
}

TEST(LocalDatabaseServiceOpenSteps, RunInOrderAtEveryOpenAndAFailingStepSkipsTheRest)
{
    test::TempAppFolder folder;
    stepsRun().clear();
    LocalDatabaseService service({[](Db&) { stepsRun().append(QStringLiteral("first")); },
                                  [](Db& database) {
                                      stepsRun().append(QStringLiteral("second"));
                                      // Fails because the table does not exist. The open itself
                                      // still succeeds, as the awaited call below does not throw.
                                      database.exec(QStringLiteral("UPDATE no_such_table SET x = 1"));
                                  },
                                  [](Db&) { stepsRun().append(QStringLiteral("third")); }});

    test::await(service.database());
    test::await(service.close());
    // This job causes the second open after the close, so the steps run again before it. The table
    // it reads exists although a step failed.
    test::await(service.run(service, [](Db& database) { database.query(QStringLiteral("SELECT * FROM pos_outbox")); }));

    EXPECT_EQ(stepsRun(),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("first"),
                           QStringLiteral("second")}));
}

struct HealingRow {
    const char* key;
    const char* status;
    qint64 ageSeconds;
    const char* statusAfterOpen; // nullptr: pruned
};

TEST_F(LocalDatabaseServiceTest, HealingRequeuesInterruptedWorkPrunesOldFinishedWorkAndDropsServerTwins)
{
    constexpr qint64 day = 24 * 60 * 60;
    // The ages of 8 and 6 days lie on either side of the limit for finished rows: the older ones
    // are pruned and the younger one stays. Rows that are failed, dead or pending survive even at
    // 90 days, and an interrupted "syncing" row becomes "pending" whatever its age.
    const std::vector<HealingRow> outbox = {
        {"syncing", "syncing", 30 * day, "pending"},     {"synced-old", "synced", 8 * day, nullptr},
        {"synced-recent", "synced", 6 * day, "synced"},  {"canceled-old", "canceled", 8 * day, nullptr},
        {"failed-old", "failed", 90 * day, "failed"},    {"dead-old", "dead_letter", 90 * day, "dead_letter"},
        {"pending-old", "pending", 90 * day, "pending"},
    };
    // Healing runs during an open, so the rows are inserted into an open database and take effect
    // only after the close and the next open.
    test::await(_service.database());
    test::await(_service.run(_service, [outbox](Db& database) {
        for (const HealingRow& row : outbox) {
            database.exec(
                QStringLiteral("INSERT INTO pos_outbox (client_uuid, action_type, payload_json, status, created_at) "
                               "VALUES (?, 'order_create', '{}', ?, ?)"),
                {QString::fromUtf8(row.key), QString::fromUtf8(row.status), localTime(row.ageSeconds)});
        }
        const QString order = QStringLiteral(
            "INSERT INTO local_orders (client_uuid, server_order_id, daily_seq, display_order_id, order_type, "
            "order_status, "
            "payment_status, payment_method, subtotal, tax_amount, discount_amount, total_amount, items_json, "
            "created_at, "
            "updated_at) VALUES (?, ?, 101, '#1', 'dine_in', 'completed', 'paid', 'cash', 0, 0, 0, 0, '[]', 'x', 'x')");
        // Shares server order 55 with the row "made-here", so it is the copy that healing drops.
        // The srv_ rows for 56 and 57 have no such twin and stay, as does the unsent row without a
        // server id.
        database.exec(order, {QStringLiteral("srv_55"), 55});
        database.exec(order, {QStringLiteral("made-here"), 55});
        database.exec(order, {QStringLiteral("srv_56"), 56});
        database.exec(order, {QStringLiteral("srv_57"), 57});
        database.exec(order, {QStringLiteral("made-here-unsent"), QVariant()});
    }));
    test::await(_service.close());

    test::await(_service.database());

    for (const HealingRow& row : outbox) {
        // The key is copied into the job as a string of its own, so the worker does not depend on
        // the loop variable.
        const QVariant status = test::await(_service.run(_service, [key = QString::fromUtf8(row.key)](Db& database) {
            const QList<SqlRow> rows =
                database.query(QStringLiteral("SELECT status FROM pos_outbox WHERE client_uuid = ?"), {key});
            return rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("status"));
        }));
        if (row.statusAfterOpen == nullptr) {
            EXPECT_FALSE(status.isValid()) << row.key;
        } else {
            EXPECT_EQ(status.toString(), QString::fromUtf8(row.statusAfterOpen)) << row.key;
        }
    }
    EXPECT_EQ(column(QStringLiteral("SELECT client_uuid FROM local_orders ORDER BY client_uuid")),
              (QStringList{QStringLiteral("made-here"), QStringLiteral("made-here-unsent"), QStringLiteral("srv_56"),
                           QStringLiteral("srv_57")}));
}

TEST_F(LocalDatabaseServiceTest, JobFailuresReachTheCallerAndRollTheirTransactionBack)
{
    const QString insert =
        QStringLiteral("INSERT INTO cached_settings (key, value_json, updated_at) VALUES (?, '1', 'x')");
    // The exception is thrown on the worker and arrives here with its type intact. The insert made
    // before it is rolled back, so "kept-out" is missing from the key list at the end.
    EXPECT_THROW(test::await(_service.run(_service,
                                          [insert](Db& database) {
                                              database.transaction([&] {
                                                  database.exec(insert, {QStringLiteral("kept-out")});
                                                  throw std::logic_error("job gave up");
                                              });
                                          })),
                 std::logic_error);
    EXPECT_THROW(test::await(_service.run(
                     _service, [](Db& database) { database.exec(QStringLiteral("SELECT * FROM no_such_table")); })),
                 DatabaseError);

    // `transaction` passes on what its body returns, here the number of rows changed, and `run`
    // carries it back to the caller.
    const int written = test::await(_service.run(_service, [insert](Db& database) {
        return database.transaction([&] { return database.exec(insert, {QStringLiteral("committed")}); });
    }));
    EXPECT_EQ(written, 1);
    EXPECT_EQ(column(QStringLiteral("SELECT key FROM cached_settings")), QStringList{QStringLiteral("committed")});
}

// The hand-back keeps the register's lifetime rule: a job sent always runs,
// but the coroutine that sent it goes on only while its owner and the service
// both live. Otherwise it is unwound by OwnerGone, and at once when the
// service itself goes, since no event loop may turn for it again.
TEST_F(LocalDatabaseServiceTest, AJobRunsButHandsBackOnlyWhileItsOwnerAndTheServiceLive)
{
    const auto writing = [](QString key) {
        return [key](Db& database) {
            return database.exec(
                QStringLiteral("INSERT INTO cached_settings (key, value_json, updated_at) VALUES (?, '1', 'x')"),
                {key});
        };
    };
    test::await(_service.database());

    auto owner = std::make_unique<QObject>();
    // The owner goes before the result is awaited, so the coroutine is unwound. The job was
    // already sent and still writes its row, which the key list at the end confirms.
    auto ownerGone = _service.run(*owner, writing(QStringLiteral("owner gone")));
    owner.reset();
    EXPECT_THROW(test::await(std::move(ownerGone)), OwnerGone);

    // A second service on the same file, opened first so that its job can be sent straight away.
    auto service = std::make_unique<LocalDatabaseService>();
    test::await(service->database());
    auto serviceGone = service->run(*service, writing(QStringLiteral("service gone")));
    service.reset();
    // Must hold without awaiting: the coroutine is finished by the destruction itself and does not
    // need another turn of the event loop.
    EXPECT_TRUE(serviceGone.isReady());
    EXPECT_THROW(test::await(std::move(serviceGone)), OwnerGone);

    service = std::make_unique<LocalDatabaseService>();
    // Here the service goes while its open is still under way, so the job has not been sent yet.
    // It never runs, and its key is missing from the list below.
    auto goneWhileOpening = service->run(*service, writing(QStringLiteral("gone while opening")));
    service.reset();
    EXPECT_TRUE(goneWhileOpening.isReady());
    EXPECT_THROW(test::await(std::move(goneWhileOpening)), OwnerGone);

    EXPECT_EQ(column(QStringLiteral("SELECT key FROM cached_settings ORDER BY key")),
              (QStringList{QStringLiteral("owner gone"), QStringLiteral("service gone")}));
}

// What a job captures travels to the worker and is let go of there: a copy
// on the way would cost the caller a deep copy of an order's lines and their
// release on its own thread.
TEST_F(LocalDatabaseServiceTest, AJobsCapturesReachTheWorkerWithoutACopy)
{
    // Tells a copy from a move: the copy constructor raises the shared counter and the move
    // constructor does not. The counter is atomic because a copy could be made on the worker as
    // well as on the calling thread.
    struct Counted {
        explicit Counted(std::atomic<int>& count)
            : copies(&count)
        {
        }
        Counted(const Counted& other)
            : copies(other.copies)
        {
            ++*copies;
        }
        Counted(Counted&&) = default;
        // With this deleted, a copy by assignment would not compile, so the copy constructor is
        // the only way to copy and no copy goes uncounted.
        Counted& operator=(const Counted&) = delete;
        std::atomic<int>* copies;
    };
    std::atomic<int> copies = 0;
    const int answer = test::await(_service.run(_service, [counted = Counted(copies)](Db&) { return 42; }));
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(copies.load(), 0);
}

// Statements stay prepared between jobs: one run again reads what was written
// since, a failed run does not spoil the next, statements beyond those kept
// still run, and no read is left open that would stop another connection from
// checkpointing the log.
TEST_F(LocalDatabaseServiceTest, KeptStatementsReadFreshRowsRecoverFromFailuresAndHoldNoReadOpen)
{
    const QString insert =
        QStringLiteral("INSERT INTO cached_settings (key, value_json, updated_at) VALUES (?, ?, 'x')");
    // The text stays the same throughout, so a statement kept from an earlier job can be used
    // again for it.
    const QString valueSql = QStringLiteral("SELECT value_json FROM cached_settings WHERE key = 'a'");
    const auto write = [this](const QString& sql, const QVariantList& values) {
        test::await(_service.run(_service, [sql, values](Db& database) { database.exec(sql, values); }));
    };

    write(insert, {QStringLiteral("a"), QStringLiteral("1")});
    EXPECT_EQ(scalar(valueSql).toString(), QStringLiteral("1"));
    // Changes the row between two runs of the same SELECT; the second run must give "2" and not
    // the "1" it read before.
    write(QStringLiteral("UPDATE cached_settings SET value_json = ? WHERE key = ?"),
          {QStringLiteral("2"), QStringLiteral("a")});
    EXPECT_EQ(scalar(valueSql).toString(), QStringLiteral("2"));

    // The key "a" exists already, so this breaks the table's constraint. The next insert uses the
    // same statement text and must work with new values.
    EXPECT_THROW(write(insert, {QStringLiteral("a"), QStringLiteral("3")}), DatabaseError);
    write(insert, {QStringLiteral("b"), QStringLiteral("4")});
    EXPECT_EQ(column(QStringLiteral("SELECT key FROM cached_settings ORDER BY key")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    test::await(_service.run(_service, [](Db& database) {
        // Each number makes a different statement text, so 1000 statements pass through. The
        // SELECT used before is run once more afterwards and must work whether or not it is still
        // kept.
        for (int number = 0; number < 1000; ++number) {
            database.query(QStringLiteral("SELECT %1").arg(number));
        }
    }));
    EXPECT_EQ(scalar(valueSql).toString(), QStringLiteral("2"));

    test::RawDatabaseFile other(_path);
    const SqlRow checkpoint = other.db().query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).first();
    // SQLite reports 1 here when another connection keeps the checkpoint from finishing, so 0
    // shows that the service holds no read open.
    EXPECT_EQ(checkpoint.value(QStringLiteral("busy")).toInt(), 0);
}

// Statements run straight through SQLite bind and read every kind of value
// as the driver does, report failures the same way and keep no read open.
TEST_F(LocalDatabaseServiceTest, DirectStatementsBindAndReadValuesAsTheDriverDoes)
{
    // The number 1 << 40 is 1099511627776, too large for 32 bits. Positions 5 to 7 hold a wrapped
    // empty text, a plain null string and an invalid value, which may be stored differently.
    const QVariantList values{42,
                              true,
                              2.5,
                              qlonglong(1) << 40,
                              QStringLiteral("karahi ✓"),
                              sqlText(QString()),
                              QString(),
                              QVariant(),
                              QByteArray("\x01\x02", 2),
                              QDateTime(QDate(2025, 3, 9), QTime(8, 30))};
    const QString insert = QStringLiteral("INSERT INTO probe (via, position, value) VALUES (?, ?, ?)");
    // Writes and reads the values by one of the two paths. The flag is stored in `via`, so the
    // rows of the two runs stay apart in the same table.
    const auto rowsThrough = [&](bool isDirect) {
        QList<std::optional<SqlRow>> rows;
        // Capturing by reference works because the await does not return before the job has ended,
        // so the locals are still there while the worker uses them.
        test::await(_service.run(_service, [&](Db& database) {
            // The columns have no declared type, so SQLite does not convert a value to suit the
            // column.
            database.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS probe (via, position, value)"));
            for (int position = 0; position < values.size(); ++position) {
                const QVariantList bound{isDirect, position, values.at(position)};
                isDirect ? database.execDirect(insert, bound) : database.exec(insert, bound);
            }
        }));
        for (int position = 0; position < values.size(); ++position) {
            const QString select = QStringLiteral("SELECT p.value FROM probe p WHERE via = ? AND position = ?");
            test::await(_service.run(_service, [&](Db& database) {
                rows.append(isDirect ? database.queryFirstDirect(select, {true, position})
                                     : database.queryFirst(select, {false, position}));
            }));
        }
        return rows;
    };
    // The result of the driver is the yardstick; the direct path is compared with it and not with
    // the values that were bound.
    const QList<std::optional<SqlRow>> driver = rowsThrough(false);
    const QList<std::optional<SqlRow>> direct = rowsThrough(true);
    for (int position = 0; position < values.size(); ++position) {
        SCOPED_TRACE(position);
        ASSERT_TRUE(direct.at(position).has_value());
        EXPECT_EQ(direct.at(position)->keys(), driver.at(position)->keys());
        const QVariant expected = driver.at(position)->value(QStringLiteral("value"));
        const QVariant read = direct.at(position)->value(QStringLiteral("value"));
        // Type and null state are checked on their own, since `QVariant` can treat numbers of
        // different types as equal.
        EXPECT_EQ(read.typeId(), expected.typeId());
        EXPECT_EQ(read.isNull(), expected.isNull());
        EXPECT_EQ(read, expected);
    }

    // A scan sees each row's text as UTF-8 and, stopped by its reader, keeps
    // no read open either.
    const QString everything = QStringLiteral("SELECT position, value FROM probe WHERE via = ? ORDER BY position");
    test::await(_service.run(_service, [&](Db& database) {
        QStringList texts;
        database.scanTextDirect(everything, {true}, [&texts](const std::vector<std::string_view>& columns) {
            // The text is copied into a string inside the callback, with its length taken from the
            // view and not from a terminator.
            texts.append(QString::fromUtf8(columns.at(1).data(), static_cast<qsizetype>(columns.at(1).size())));
        });
        // Entries 3 to 7 of the ten: the large number as digits, the text, and three values that
        // read as empty text.
        EXPECT_EQ(texts.mid(3, 5),
                  (QStringList{QStringLiteral("1099511627776"), QStringLiteral("karahi ✓"), QString(), QString(),
                               QString()}));
        const auto stop = [](const std::vector<std::string_view>&) { throw std::runtime_error("enough"); };
        // The reader's own exception comes out of the scan unchanged. The checkpoint at the end of
        // the test would report busy if the stopped scan had left its read open.
        EXPECT_THROW(database.scanTextDirect(everything, {true}, stop), std::runtime_error);
    }));

    const auto failure = [this](const QString& sql) {
        // Binds one value, so a statement passed to this helper needs exactly one mark.
        auto run = _service.run(_service, [sql](Db& database) { database.execDirect(sql, {1}); });
        return QString::fromUtf8(test::failureOf<DatabaseError>(std::move(run)).what());
    };
    EXPECT_EQ(failure(QStringLiteral("INSERT INTO no_such_table VALUES (?)")),
              QStringLiteral("SQLite refused \"INSERT INTO no_such_table VALUES (?)\": no such table: no_such_table"));
    EXPECT_TRUE(
        failure(QStringLiteral("INSERT INTO cached_settings (key, value_json, updated_at) VALUES (?, NULL, 'x')"))
            .contains(QStringLiteral("NOT NULL constraint failed")));
    const qint64 rowId = test::await(_service.run(_service, [](Db& database) {
        return database.insertDirect(QStringLiteral("INSERT INTO probe (via) VALUES (?)"), {QStringLiteral("after")});
    }));
    // Two rounds of ten values made rows 1 to 20, so this insert is row 21.
    EXPECT_EQ(rowId, 2 * values.size() + 1);

    test::RawDatabaseFile other(_path);
    const SqlRow checkpoint = other.db().query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).first();
    EXPECT_EQ(checkpoint.value(QStringLiteral("busy")).toInt(), 0);
}

} // namespace
