/*
 * Builds the exception text: a plain message as given, or "context: reason", where the reason is
 * the database's text, else the driver's, else a fixed phrase.
 */
#include "core/storage/database_error.h"

#include <QSqlError>

static QString describe(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown SQLite error") : text;
}

DatabaseError::DatabaseError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

DatabaseError::DatabaseError(const QString& context, const QSqlError& error)
    : std::runtime_error(QStringLiteral("%1: %2").arg(context, describe(error)).toStdString())
{
}
