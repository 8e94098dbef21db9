#include "core/storage/db.h"

#include "core/storage/database_error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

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
    return _run(sql, values).numRowsAffected();
}

qint64 Db::insert(const QString& sql, const QVariantList& values)
{
    return _run(sql, values).lastInsertId().toLongLong();
}

QList<SqlRow> Db::query(const QString& sql, const QVariantList& values)
{
    QSqlQuery statement = _run(sql, values);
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
    if (statement.lastError().isValid()) {
        throw DatabaseError(statementContext(sql), statement.lastError());
    }
    return rows;
}

QSqlQuery Db::_run(const QString& sql, const QVariantList& values)
{
    if (!_connection.isOpen()) {
        throw DatabaseError(QStringLiteral("The local database is not open."));
    }
    QSqlQuery statement(_connection);
    statement.setForwardOnly(true);
    if (!statement.prepare(sql)) {
        throw DatabaseError(statementContext(sql), statement.lastError());
    }
    for (const QVariant& value : values) {
        statement.addBindValue(value);
    }
    if (!statement.exec()) {
        throw DatabaseError(statementContext(sql), statement.lastError());
    }
    return statement;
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
