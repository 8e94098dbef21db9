#pragma once

#include <QString>

#include <stdexcept>

class QSqlError;

// A statement, transaction or open of the local database that SQLite refused.
// The text is SQLite's own (for example "UNIQUE constraint failed: ...") and
// never carries a bound value, so a PIN or token cannot leak through it.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message);
    DatabaseError(const QString& context, const QSqlError& error);
};
