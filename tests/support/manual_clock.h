#pragma once

#include "core/utils/clock.h"

#include <QList>

#include <chrono>

namespace test {

class ManualTimer;

// A clock the test moves by hand. Its timers fire only while the test moves
// it on, each at its own due time, so a test sees a two-minute wait pass at
// once and in the order it would have happened.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start);
    ~ManualClock() override;

    QDateTime now() const override { return _now; }
    std::unique_ptr<ClockTimer> makeTimer(std::chrono::milliseconds interval, TimerKind kind) const override;

    // Sets the wall time, as a user changing the system time would: timers
    // keep counting from where they were and none fires.
    void set(QDateTime time) { _now = std::move(time); }
    // Moves time on by `ms`. Every timer due on the way fires at its due time
    // (now() reads that time in its handlers), earliest first and, at the same
    // time, first started first; a repeating timer fires once per interval
    // passed. Timers started or stopped by a handler count from that moment.
    void advanceMs(qint64 ms);
    void advance(std::chrono::milliseconds duration) { advanceMs(duration.count()); }
    // How many of its timers are running; a sleep under way is one.
    qsizetype runningTimerCount() const;

private:
    friend class ManualTimer;

    ManualTimer* _nextDue(qint64 untilMs) const;
    void _moveTo(qint64 elapsedMs);

    QDateTime _now;
    qint64 _elapsedMs = 0; // time passed since the clock was made; timers count on it
    // Timers register with the clock that made them, a const clock included.
    mutable quint64 _nextStartId = 0; // orders timers due at the same time
    mutable QList<ManualTimer*> _timers;
};

// Runs the event loop until `count` of `clock`'s timers are running (a sleep
// under way is one); false when they never are.
bool waitUntilRunning(const ManualClock& clock, qsizetype count);

} // namespace test
