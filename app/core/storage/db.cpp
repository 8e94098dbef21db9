#include "core/storage/db.h"

#include "core/storage/database_error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// Statements built from a varying number of values (IN lists, column sets)
// could fill the cache without end; past this many it starts again.
constexpr std::size_t keptStatements = 256;

// Long statements are cut in error texts; the SQLite message says what failed.
static QString statementContext(const QString& sql)
{
    constexpr int shownCharacters = 80;
    const QString simplified = sql.simplified();
    return QStringLiteral("SQLite refused \"%1\"")
        .arg(simplified.size() > shownCharacters ? simplified.left(shownCharacters) + QStringLiteral("...")
                                                 : simplified);
}

QVariant sqlText(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

Db::Db(QSqlDatabase connection)
    : _connection(std::move(connection))
{
}

int Db::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery& statement = _run(sql, values);
    const int changed = statement.numRowsAffected();
    statement.finish();
    return changed;
}

qint64 Db::insert(const QString& sql, const QVariantList& values)
{
    QSqlQuery& statement = _run(sql, values);
    const qint64 rowId = statement.lastInsertId().toLongLong();
    statement.finish();
    return rowId;
}

QList<SqlRow> Db::query(const QString& sql, const QVariantList& values)
{
    QSqlQuery& statement = _run(sql, values);
    const QSqlRecord record = statement.record();
    QStringList columns;
    for (int column = 0; column < record.count(); ++column) {
        columns.append(record.fieldName(column));
    }
    QList<SqlRow> rows;
    while (statement.next()) {
        SqlRow row;
        for (int column = 0; column < columns.size(); ++column) {
            row.insert(columns.at(column), statement.value(column));
        }
        rows.append(std::move(row));
    }
    const QSqlError error = statement.lastError();
    // A reset statement holds no read lock between jobs.
    statement.finish();
    if (error.isValid()) {
        throw DatabaseError(statementContext(sql), error);
    }
    return rows;
}

std::optional<SqlRow> Db::queryFirst(const QString& sql, const QVariantList& values)
{
    const QList<SqlRow> rows = query(sql, values);
    return rows.isEmpty() ? std::nullopt : std::optional<SqlRow>(rows.first());
}

void Db::insertOrReplace(const QString& table, const SqlRow& row)
{
    const QStringList columns = row.keys();
    QStringList placeholders;
    placeholders.fill(QStringLiteral("?"), columns.size());
    exec(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
             .arg(table, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
         row.values());
}

QSqlQuery& Db::_run(const QString& sql, const QVariantList& values)
{
    if (!_connection.isOpen()) {
        throw DatabaseError(QStringLiteral("The local database is not open."));
    }
    QSqlQuery& statement = _prepared(sql);
    for (int index = 0; index < values.size(); ++index) {
        statement.bindValue(index, values.at(index));
    }
    if (!statement.exec()) {
        const QSqlError error = statement.lastError();
        statement.finish();
        throw DatabaseError(statementContext(sql), error);
    }
    return statement;
}

QSqlQuery& Db::_prepared(const QString& sql)
{
    if (const auto kept = _statements.find(sql); kept != _statements.end()) {
        return kept->second;
    }
    QSqlQuery statement(_connection);
    statement.setForwardOnly(true);
    if (!statement.prepare(sql)) {
        throw DatabaseError(statementContext(sql), statement.lastError());
    }
    if (_statements.size() >= keptStatements) {
        _statements.clear();
    }
    return _statements.emplace(sql, std::move(statement)).first->second;
}

void Db::_begin(TransactionKind kind)
{
    exec(kind == TransactionKind::exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN"));
}

void Db::_commit()
{
    exec(QStringLiteral("COMMIT"));
}

void Db::_rollbackAfterFailure()
{
    // SQLite may already have rolled back by itself (for example after a full
    // disk); a refused ROLLBACK then only says so, and the original failure is
    // the one worth passing on.
    QSqlQuery statement(_connection);
    statement.exec(QStringLiteral("ROLLBACK"));
}
