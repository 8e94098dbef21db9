/*
 * Runs SQL on one SQLite connection by two routes: through QSqlQuery, and through the sqlite3
 * handle taken from the same driver. Both look a statement up by its SQL text, prepare it on a
 * miss, bind, run, and reset it for the next run. Each route keeps its own cache, emptied whole at
 * the limit. As they share a connection, a BEGIN sent by the direct route also covers statements
 * run through QSqlQuery.
 */
#include "core/storage/db.h"

#include "core/storage/database_error.h"
#include "core/storage/sqlite_values.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <sqlite3.h>

#include <memory>

// Statements built from a varying number of values (IN lists, column sets)
// could fill the cache without end; past this many it starts again.
constexpr std::size_t keptStatements = 256;

// A reset statement holds no read lock between jobs, whatever a reader throws.
using ResetAfterwards = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// Long statements are cut in error texts; the SQLite message says what failed.
static QString statementContext(const QString& sql)
{
    constexpr int shownCharacters = 80;
    // Runs of whitespace shrink to one space before the length is measured, so 200 remaining
    // characters show as 80 plus "...", while exactly 80 show whole.
    const QString simplified = sql.simplified();
    return QStringLiteral("SQLite refused \"%1\"")
        .arg(simplified.size() > shownCharacters ? simplified.left(shownCharacters) + QStringLiteral("...")
                                                 : simplified);
}

// The current row of a statement run directly, keyed by `columns`.
static SqlRow currentRow(sqlite3_stmt* statement, const QStringList& columns)
{
    SqlRow row;
    for (int column = 0; column < columns.size(); ++column) {
        // Columns of the same name share one key and the later one wins, so a join needs aliases
        // to keep both.
        row.insert(columns.at(column), SqliteValues::read(statement, column));
    }
    return row;
}

static QStringList columnNames(sqlite3_stmt* statement)
{
    QStringList columns;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        columns.append(SqliteValues::columnName(statement, column));
    }
    return columns;
}

QVariant sqlText(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

Db::Db(QSqlDatabase connection)
    : _connection(std::move(connection))
{
}

// SQLite closes the connection only once every statement is finalized.
Db::~Db()
{
    _finalizeDirect();
}

int Db::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery& statement = _run(sql, values);
    // Read before finish(), since an inactive query reports -1; insert() reads its rowid first for
    // the same reason.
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
    // next() returns false both at the end and on a failure; only the error tells a complete
    // result from one cut short.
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
    // Reads the whole result and keeps one row, whereas queryFirstDirect steps only once.
    const QList<SqlRow> rows = query(sql, values);
    return rows.isEmpty() ? std::nullopt : std::optional<SqlRow>(rows.first());
}

void Db::insertOrReplace(const QString& table, const SqlRow& row)
{
    // keys() and values() of a map run in the same key order, so names and values line up: {id,
    // name} gives "(id, name) VALUES (?, ?)". SQLite deletes the row it replaces, so columns
    // missing from `row` get their defaults, not their old values.
    const QStringList columns = row.keys();
    QStringList placeholders;
    placeholders.fill(QStringLiteral("?"), columns.size());
    execDirect(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                   .arg(table, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
               row.values());
}

int Db::execDirect(const QString& sql, const QVariantList& values)
{
    sqlite3_stmt* statement = _stepDirect(sql, values);
    // SQLite refuses to bind to a statement that was stepped and not reset, so the next run
    // depends on this.
    sqlite3_reset(statement);
    // SQLite keeps the count of the last INSERT, UPDATE or DELETE, so after BEGIN or COMMIT this
    // number says nothing about that statement.
    return sqlite3_changes(_handle);
}

qint64 Db::insertDirect(const QString& sql, const QVariantList& values)
{
    sqlite3_stmt* statement = _stepDirect(sql, values);
    sqlite3_reset(statement);
    return sqlite3_last_insert_rowid(_handle);
}

std::optional<SqlRow> Db::queryFirstDirect(const QString& sql, const QVariantList& values)
{
    sqlite3_stmt* statement = _stepDirect(sql, values);
    const ResetAfterwards resetAfterwards(statement, &sqlite3_reset);
    // _stepDirect returns for a row and for the end alike. A statement that ran to its end is no
    // longer busy, so zero means there was no row.
    if (sqlite3_stmt_busy(statement) == 0) {
        return std::nullopt;
    }
    return currentRow(statement, columnNames(statement));
}

void Db::scanTextDirect(const QString& sql, const QVariantList& values,
                        const std::function<void(const std::vector<std::string_view>& columns)>& visit)
{
    sqlite3_stmt* statement = _stepDirect(sql, values);
    const ResetAfterwards resetAfterwards(statement, &sqlite3_reset);
    std::vector<std::string_view> columns(static_cast<std::size_t>(sqlite3_column_count(statement)));
    // _stepDirect has already moved to the first row, so the loop visits before it steps.
    for (bool hasRow = sqlite3_stmt_busy(statement) != 0; hasRow; hasRow = _nextDirect(sql, statement)) {
        for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
            // The text is asked for before its length, because this call may convert the value: an
            // integer 42 becomes two bytes of text, and the length must be that of the converted
            // form.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            columns[column] = text == nullptr
                ? std::string_view()
                : std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        }
        visit(columns);
    }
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
        // Copied before finish(), which clears the query's error.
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
    // Rows are only read onwards with next(), so the driver need not keep earlier ones.
    statement.setForwardOnly(true);
    if (!statement.prepare(sql)) {
        throw DatabaseError(statementContext(sql), statement.lastError());
    }
    // Checked after the prepare, so refused SQL never empties the cache. The 257th distinct text
    // drops the 256 kept ones and becomes the only entry.
    if (_statements.size() >= keptStatements) {
        _statements.clear();
    }
    // The map does not move its elements when it grows, so the reference holds until the cache is
    // next emptied.
    return _statements.emplace(sql, std::move(statement)).first->second;
}

sqlite3_stmt* Db::_stepDirect(const QString& sql, const QVariantList& values)
{
    sqlite3_stmt* statement = _preparedDirect(sql);
    int result = SQLITE_OK;
    for (int index = 0; index < values.size() && result == SQLITE_OK; ++index) {
        // SQLite numbers parameters from 1, the list from 0. The first refused value ends the loop
        // and skips the step.
        result = SqliteValues::bind(statement, index + 1, values.at(index));
    }
    // A reset keeps old bindings, and a parameter never bound reads as NULL, so two values for
    // three `?` would run with a stale or missing third; the count must match exactly.
    if (result == SQLITE_OK && values.size() != sqlite3_bind_parameter_count(statement)) {
        result = SQLITE_RANGE;
    }
    if (result == SQLITE_OK) {
        result = sqlite3_step(statement);
    }
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        const DatabaseError refusal = _refusal(sql, QStringLiteral("Unable to fetch row"));
        // The refused statement stays in the cache, so it is reset for its next run, after its
        // message has been read.
        sqlite3_reset(statement);
        throw refusal;
    }
    return statement;
}

bool Db::_nextDirect(const QString& sql, sqlite3_stmt* statement)
{
    const int result = sqlite3_step(statement);
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        // No reset here: the guard in scanTextDirect does it as the exception passes.
        throw _refusal(sql, QStringLiteral("Unable to fetch row"));
    }
    return result == SQLITE_ROW;
}

sqlite3_stmt* Db::_preparedDirect(const QString& sql)
{
    if (const auto kept = _directStatements.find(sql); kept != _directStatements.end()) {
        return kept->second;
    }
    if (!_connection.isOpen()) {
        throw DatabaseError(QStringLiteral("The local database is not open."));
    }
    if (_handle == nullptr) {
        // The driver's handle is a QVariant holding a sqlite3*, and constData() points at that
        // pointer, hence the extra dereference. It is fetched once, so it fits only while this
        // connection stays open.
        _handle = *static_cast<sqlite3* const*>(_connection.driver()->handle().constData());
    }
    // SQLite takes the length in bytes, which can exceed the QString's size: "é" is one character
    // there and two bytes here.
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(_handle, text.constData(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr)
        != SQLITE_OK) {
        const DatabaseError refusal = _refusal(sql, QStringLiteral("Unable to prepare"));
        sqlite3_finalize(statement);
        throw refusal;
    }
    if (_directStatements.size() >= keptStatements) {
        _finalizeDirect();
    }
    return _directStatements.emplace(sql, statement).first->second;
}

DatabaseError Db::_refusal(const QString& sql, const QString& what) const
{
    // The second argument is the database text, which DatabaseError prefers, so `what` shows only
    // if SQLite's message is empty.
    return DatabaseError(statementContext(sql), QSqlError(what, QString::fromUtf8(sqlite3_errmsg(_handle))));
}

void Db::_finalizeDirect()
{
    for (const auto& [sql, statement] : _directStatements) {
        sqlite3_finalize(statement);
    }
    // The pointers are dead once finalized, and a later lookup must not find them.
    _directStatements.clear();
}

void Db::_begin(TransactionKind kind)
{
    // Plain BEGIN takes no lock until the first read or write; EXCLUSIVE takes it now. A refusal
    // comes before the try in transaction(), so the job does not run and no ROLLBACK is sent.
    execDirect(kind == TransactionKind::exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN"));
}

void Db::_commit()
{
    // A COMMIT refused because the database is busy leaves the transaction open; the exception
    // rises inside that try, so the rollback follows.
    execDirect(QStringLiteral("COMMIT"));
}

void Db::_rollbackAfterFailure()
{
    // SQLite may already have rolled back by itself (for example after a full
    // disk); a refused ROLLBACK then only says so, and the original failure is
    // the one worth passing on.
    QSqlQuery statement(_connection);
    // exec() here only returns false on refusal, whereas execDirect would throw and replace the
    // failure being passed on.
    statement.exec(QStringLiteral("ROLLBACK"));
}
