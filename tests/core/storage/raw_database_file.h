#pragma once

#include "core/storage/db.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace test {

// A direct connection to a database file on the test's own thread, for
// building fixture files and reading them back while no service holds them.
class RawDatabaseFile {
public:
    explicit RawDatabaseFile(const QString& path);
    ~RawDatabaseFile();
    RawDatabaseFile(const RawDatabaseFile&) = delete;
    RawDatabaseFile& operator=(const RawDatabaseFile&) = delete;

    Db& db();
    int userVersion();
    void setUserVersion(int version);

private:
    QString _connectionName;
    QSqlDatabase _connection;
    std::optional<Db> _db;
};

} // namespace test
