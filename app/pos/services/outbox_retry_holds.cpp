/*
 * Maps a client key to the moment its row may be sent again: holdAfter enters it, and isHeld
 * compares it with the clock.
 */
#include "pos/services/outbox_retry_holds.h"

#include "core/api/retry_after.h"
#include "core/utils/clock.h"

#include <algorithm>
#include <iterator>

OutboxRetryHolds::OutboxRetryHolds(const Clock& clock)
    : _clock(clock)
{
}

void OutboxRetryHolds::holdAfter(const QString& clientUuid, const QString& retryAfter)
{
    const QDateTime now = _clock.now();
    // Ended holds are dropped at each call, so the map does not keep growing.
    for (auto hold = _until.begin(); hold != _until.end();) {
        hold = *hold <= now ? _until.erase(hold) : std::next(hold);
    }
    if (const std::optional<QDateTime> until = RetryAfter::until(retryAfter, now)) {
        const auto longest = std::chrono::duration_cast<std::chrono::seconds>(longestHold);
        // Asked at 12:00 to wait an hour, the row is held until 12:15. A new hold replaces the
        // key's earlier one.
        _until.insert(clientUuid, std::min(*until, now.addSecs(longest.count())));
    }
}

bool OutboxRetryHolds::isHeld(const QString& clientUuid) const
{
    const auto hold = _until.constFind(clientUuid);
    return hold != _until.constEnd() && *hold > _clock.now();
}

const QHash<QString, QDateTime>& OutboxRetryHolds::until() const
{
    return _until;
}
