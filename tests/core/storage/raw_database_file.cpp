#include "core/storage/raw_database_file.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <stdexcept>

namespace test {

RawDatabaseFile::RawDatabaseFile(const QString& path)
    : _connectionName(QUuid::createUuid().toString())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    _connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
    _connection.setDatabaseName(path);
    if (!_connection.open()) {
        throw std::runtime_error("fixture database could not be opened");
    }
    _db.emplace(_connection);
}

RawDatabaseFile::~RawDatabaseFile()
{
    // The order matters: Qt wants no handle to a connection left when its name is removed, so the
    // Db goes first.
    _db.reset();
    _connection.close();
    _connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(_connectionName);
}

Db& RawDatabaseFile::db()
{
    return *_db;
}

int RawDatabaseFile::userVersion()
{
    return _db->query(QStringLiteral("PRAGMA user_version")).first().value(QStringLiteral("user_version")).toInt();
}

void RawDatabaseFile::setUserVersion(int version)
{
    _db->exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

} // namespace test
