#include "core/storage/database_integrity.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

// SQLite's primary result codes for a file whose pages cannot be read as a
// database; the low byte of an extended code is the primary one.
constexpr int sqliteCorrupt = 11;
constexpr int sqliteNotADatabase = 26;

bool meansDamage(const QSqlError& error)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == sqliteCorrupt || code == sqliteNotADatabase;
}

QString textOf(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
}

DatabaseIntegrity failed(const QSqlError& error)
{
    return {.verdict = meansDamage(error) ? DatabaseIntegrity::Verdict::damaged : DatabaseIntegrity::Verdict::unchecked,
            .problems = {textOf(error)}};
}

DatabaseIntegrity check(QSqlDatabase& connection)
{
    if (!connection.open()) {
        return failed(connection.lastError());
    }
    QSqlQuery query(connection);
    if (!query.exec(QStringLiteral("PRAGMA quick_check"))) {
        return failed(query.lastError());
    }
    QStringList lines;
    while (query.next()) {
        lines.append(query.value(0).toString());
    }
    if (query.lastError().isValid()) {
        return failed(query.lastError());
    }
    if (lines == QStringList{QStringLiteral("ok")}) {
        return {.verdict = DatabaseIntegrity::Verdict::intact, .problems = {}};
    }
    return {.verdict = DatabaseIntegrity::Verdict::damaged, .problems = lines};
}

QString nextConnectionName()
{
    static std::atomic<quint64> counter = 0;
    return QStringLiteral("kestro_integrity_check_%1").arg(++counter);
}

} // namespace

namespace DatabaseIntegrityCheck {

DatabaseIntegrity quickCheck(const QString& path)
{
    const QString name = nextConnectionName();
    DatabaseIntegrity integrity;
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        connection.setDatabaseName(path);
        // Read-only, and waiting out a writer of the register's own connection
        // rather than calling a busy file broken.
        connection.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        integrity = check(connection);
        connection.close();
    }
    QSqlDatabase::removeDatabase(name);
    return integrity;
}

} // namespace DatabaseIntegrityCheck
