#pragma once

#include <QString>
#include <QStringList>

// What SQLite's quick check found in the local database file.
struct DatabaseIntegrity {
    enum class Verdict {
        unchecked, // not opened yet, or the check could not run
        intact,
        damaged, // pages of the file are broken: local data may be lost
    };

    Verdict verdict = Verdict::unchecked;
    QStringList problems; // SQLite's own words: what is damaged, or why the check could not run

    bool operator==(const DatabaseIntegrity&) const = default;
};

namespace DatabaseIntegrityCheck {

// Runs "PRAGMA quick_check" on a read-only connection of its own to the file
// at `path`, then closes it; the file is never written. Blocks for as long as
// the check reads the file, so it runs off the user-interface thread.
DatabaseIntegrity quickCheck(const QString& path);

} // namespace DatabaseIntegrityCheck
