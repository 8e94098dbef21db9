#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What the register's sync badge and the outbox activity sheet show of the
// outbox drain. Replaced whole on every change.
struct OutboxSyncState {
    bool isSyncing = false;                // a drain pass is running
    int pendingCount = 0;                  // rows "pending" or "failed"
    int deadLetterCount = 0;               // rows given up on
    std::optional<QString> lastError;      // the failure that ended the last pass
    std::optional<QDateTime> lastSyncTime; // end of the last pass that completed (local time)

    bool operator==(const OutboxSyncState&) const = default;
};
