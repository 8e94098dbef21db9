/*
 * Moves values between QVariant and SQLite statements, one parameter or one column at a time.
 * bind() settles NULL first and then goes by the variant's type, while read() goes by what the row
 * holds, so a value may return as another type: a bool stored as an integer comes back as a 64-bit
 * integer, and a time bound as text comes back as text.
 */
#include "core/storage/sqlite_values.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <sqlite3.h>

namespace {

bool isNullValue(const QVariant& value)
{
    // QVariant::isNull does not look inside the variant, so one holding a null QString needs the
    // checks below. An empty text that is not null stays a text.
    if (value.isNull()) {
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(value.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(value.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(value.constData())->isNull();
    default:
        return false;
    }
}

// Text goes in and out as UTF-8, the database's own encoding: Qt converts a
// long order's lines many times faster than SQLite's own translation.
int bindText(sqlite3_stmt* statement, int position, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; utf8 is gone on return, before
    // the statement runs.
    return sqlite3_bind_text(statement, position, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

namespace SqliteValues {

int bind(sqlite3_stmt* statement, int position, const QVariant& value)
{
    if (isNullValue(value)) {
        return sqlite3_bind_null(statement, position);
    }
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const auto* bytes = static_cast<const QByteArray*>(value.constData());
        return sqlite3_bind_blob(statement, position, bytes->constData(), static_cast<int>(bytes->size()),
                                 SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, position, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, position, value.toDouble());
    case QMetaType::UInt:
    // An unsigned int can pass the signed 32-bit range: 3000000000 fits only as a 64-bit integer.
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, position, value.toLongLong());
    case QMetaType::QDateTime:
        return bindText(statement, position, value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindText(statement, position, value.toTime().toString(Qt::ISODateWithMs));
    case QMetaType::QString:
        return bindText(statement, position, *static_cast<const QString*>(value.constData()));
    default:
        // A QDate lands here, and QVariant writes it as yyyy-MM-dd.
        return bindText(statement, position, value.toString());
    }
}

QVariant read(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(statement, column)));
    }
    default: {
        // Fetched before its length, since the fetch may convert the value and change the byte
        // count. The QString copies SQLite's buffer, which does not outlast the next step.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
}

QString columnName(sqlite3_stmt* statement, int column)
{
    const QString name = QString::fromUtf8(sqlite3_column_name(statement, column));
    // "orders.id" gives "id"; a name without a dot is returned whole.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot == -1 ? name : name.mid(dot + 1);
}

} // namespace SqliteValues
