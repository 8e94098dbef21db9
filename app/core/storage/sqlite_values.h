#pragma once

#include <QString>
#include <QVariant>

struct sqlite3_stmt;

// Values crossing SQLite's own interface as Qt's SQLite driver passes them, so
// a statement run directly binds and reads exactly what the driver would.
namespace SqliteValues {

// Binds `value` at `position` (from 1); yields SQLite's result code. Null
// texts, byte arrays and times bind as SQL NULL.
int bind(sqlite3_stmt* statement, int position, const QVariant& value);

// Column `column` of the statement's current row: integers as 64-bit
// integers, reals as doubles, text as QString, blobs as QByteArray and NULL as
// a null text.
QVariant read(sqlite3_stmt* statement, int column);

// The column's name as a result row keys it (without any table prefix).
QString columnName(sqlite3_stmt* statement, int column);

} // namespace SqliteValues
