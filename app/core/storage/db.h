#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <QSqlQuery>

#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

class DatabaseError;
struct sqlite3;
struct sqlite3_stmt;

// One result row: column name to value (NULL reads as a null QVariant).
using SqlRow = QVariantMap;

// Qt binds a null QString as SQL NULL; this binds text that is there, even
// empty, as text, so NOT NULL text columns take it.
QVariant sqlText(const QString& text);

// A value that may be absent, bound as SQL NULL when it is.
template <typename T> QVariant sqlNullable(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// The local database as a job on the database worker sees it: prepared
// statements with bound `?` parameters, and transactions. It is only ever used
// on the worker thread, inside a job given to LocalDatabaseService::run.
// Every failure throws DatabaseError. Statements are prepared once per
// connection and kept by their SQL text, so a repeated statement only binds
// and runs.
class Db {
public:
    enum class TransactionKind { deferred, exclusive };

    explicit Db(QSqlDatabase connection);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs a statement that returns no rows; yields the number of rows changed.
    int exec(const QString& sql, const QVariantList& values = {});
    // Runs an INSERT; yields the rowid of the new row.
    qint64 insert(const QString& sql, const QVariantList& values = {});
    // Runs a statement and reads every row it returns.
    QList<SqlRow> query(const QString& sql, const QVariantList& values = {});
    // The first row a statement returns, if any.
    std::optional<SqlRow> queryFirst(const QString& sql, const QVariantList& values = {});
    // Writes `row` into `table`, replacing the row of the same key. Its column
    // names come from our own records or from a row read back, never from outside.
    void insertOrReplace(const QString& table, const SqlRow& row);

    // The same runs straight through SQLite's own interface, for statements
    // run over and over (a sale's, a drain's per order): no per-run column
    // record or value copies of the driver. Values are bound and read back
    // exactly as above.
    int execDirect(const QString& sql, const QVariantList& values = {});
    qint64 insertDirect(const QString& sql, const QVariantList& values = {});
    std::optional<SqlRow> queryFirstDirect(const QString& sql, const QVariantList& values = {});
    // Hands every row to `visit` as its columns' UTF-8 text (NULL as a view
    // with no data, empty text as an empty one), viewed in place and valid
    // only during the call: for scans of many rows, read without a QVariant
    // per column.
    void scanTextDirect(const QString& sql, const QVariantList& values,
                        const std::function<void(const std::vector<std::string_view>& columns)>& visit);

    // Runs `job` inside one transaction: committed when it returns, rolled back
    // when it (or the commit) throws, the failure passed on. Not reentrant.
    template <typename Job>
    std::invoke_result_t<Job&> transaction(Job job, TransactionKind kind = TransactionKind::deferred);

private:
    // The statement after its run, ready to read; finished by the next run.
    QSqlQuery& _run(const QString& sql, const QVariantList& values);
    QSqlQuery& _prepared(const QString& sql);
    // The statement stepped once with `values` bound: on its first row, or done.
    sqlite3_stmt* _stepDirect(const QString& sql, const QVariantList& values);
    // Steps on to the next row; false when done.
    bool _nextDirect(const QString& sql, sqlite3_stmt* statement);
    sqlite3_stmt* _preparedDirect(const QString& sql);
    // SQLite's refusal of `sql`, in its own words, read before anything else
    // runs on the connection.
    DatabaseError _refusal(const QString& sql, const QString& what) const;
    void _finalizeDirect();
    void _begin(TransactionKind kind);
    void _commit();
    void _rollbackAfterFailure();

    QSqlDatabase _connection;
    std::unordered_map<QString, QSqlQuery> _statements;
    sqlite3* _handle = nullptr;
    std::unordered_map<QString, sqlite3_stmt*> _directStatements;
};

template <typename Job> std::invoke_result_t<Job&> Db::transaction(Job job, TransactionKind kind)
{
    _begin(kind);
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Job&>>) {
            job();
            _commit();
        } else {
            auto result = job();
            _commit();
            return result;
        }
    } catch (...) {
        _rollbackAfterFailure();
        throw;
    }
}
