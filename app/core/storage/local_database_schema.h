#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The statements that build the local database file and bring older files up
// to date. The text of every statement is part of the file format: a fresh
// file's sqlite_master must read exactly as these statements write it.
namespace LocalDatabaseSchema {

inline constexpr int currentVersion = 8;

// The tables and their indexes of the current version, in creation order.
QStringList createStatements();

struct UpgradeStatement {
    QString sql;
    // A guarded statement may fail (typically a column that already exists);
    // the upgrade then carries on with the next one.
    bool isGuarded = false;
};

// What brings a file of `version` (1 to currentVersion - 1) to the current
// version, in order.
QList<UpgradeStatement> upgradeStatements(int version);

// A column that came without a version of its own: files of the current
// version exist with and without it, so every open adds it where it is
// missing and leaves the version mark as it is.
struct AddedColumn {
    QString table;
    QString name;
    QString definition;

    QString addStatement() const;
};

QList<AddedColumn> columnsAddedAtOpen();

} // namespace LocalDatabaseSchema
