#pragma once

#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "core/storage/database_integrity.h"

#include <QString>

#include <optional>

class LocalDatabaseService;

// How the local database file fared at its latest open.
struct DatabaseHealthState {
    DatabaseIntegrity integrity;           // the quick check's verdict
    std::optional<QString> healingFailure; // a healing step that failed, if one did

    // The local data is damaged: staff must be told, and nothing may rewrite the file.
    bool isDamaged() const { return integrity.verdict == DatabaseIntegrity::Verdict::damaged; }

    bool operator==(const DatabaseHealthState&) const = default;
};

// Publishes what the local database service found at each open, for the
// application shell's warning that local data is damaged. Holds the latest
// outcome even when it came before this holder was built.
class DatabaseHealthNotifier : public Notifier<DatabaseHealthState> {
public:
    // `database` must outlive the notifier.
    explicit DatabaseHealthNotifier(LocalDatabaseService& database, QObject* parent = nullptr);

private:
    void _publish();

    LocalDatabaseService& _database;
};

extern const Provider<DatabaseHealthNotifier> databaseHealthProvider;
