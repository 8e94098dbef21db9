#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <chrono>

class Clock;

// How long a busy back end asked outbox rows to wait ("Retry-After" with a
// 408 or 429), by client key. Kept in memory only: after a restart a row is
// simply tried again, and a back end still busy says so again.
class OutboxRetryHolds {
public:
    // A back end asking for longer is tried again after this all the same.
    static constexpr std::chrono::minutes longestHold{15};

    // `clock` must outlive the holds.
    explicit OutboxRetryHolds(const Clock& clock);

    // Holds the row until the moment `retryAfter` names (seconds or an HTTP
    // date), at most longestHold from now; a value naming no later moment
    // holds nothing.
    void holdAfter(const QString& clientUuid, const QString& retryAfter);
    bool isHeld(const QString& clientUuid) const;
    // The moment each row is held until; past moments hold nothing.
    const QHash<QString, QDateTime>& until() const;

private:
    const Clock& _clock;
    QHash<QString, QDateTime> _until;
};
