#pragma once

#include <QString>

// The life of an outbox row (`pos_outbox.status`): queued, handed to the back
// end, confirmed, waiting to be tried again, given up, or withdrawn.
namespace OutboxStatuses {

inline const QString pending = QStringLiteral("pending");
inline const QString syncing = QStringLiteral("syncing");
inline const QString synced = QStringLiteral("synced");
inline const QString failed = QStringLiteral("failed");
inline const QString deadLetter = QStringLiteral("dead_letter");
inline const QString canceled = QStringLiteral("canceled");

} // namespace OutboxStatuses
