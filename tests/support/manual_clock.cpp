/*
 * Time stands still here until advanceMs() moves it, jumping from one due timer to the next and
 * firing each on the way. Timers are measured on elapsed time rather than wall time, so setting
 * the wall time does not disturb them. Clock and timers point at each other, and whichever is
 * destroyed first clears the link, so either order is fine.
 */
#include "support/manual_clock.h"

#include "support/wait_until.h"

#include <QTimer>

#include <algorithm>

namespace test {

class ManualTimer : public ClockTimer {
public:
    ManualTimer(const ManualClock& clock, std::chrono::milliseconds interval, TimerKind kind)
        : ClockTimer(interval, kind)
        , _clock(&clock)
    {
        _clock->_timers.append(this);
    }

    ~ManualTimer() override
    {
        if (_clock != nullptr) {
            _clock->_timers.removeOne(this);
        }
    }

    void start() override
    {
        // Starting a running timer counts its interval afresh and gives it a new start number,
        // behind others due at the same time.
        if (_clock != nullptr) {
            _schedule(_clock->_elapsedMs);
        }
    }
    void stop() override { _isActive = false; }
    bool isActive() const override { return _isActive; }

    qint64 dueMs() const { return _dueMs; }
    quint64 startId() const { return _startId; }

    // The clock is going first: this timer never fires again.
    void detach()
    {
        _clock = nullptr;
        _isActive = false;
    }

    // Called by the clock at the due time. The handler may destroy this timer,
    // so nothing here touches it after the signal.
    void fire()
    {
        // Rescheduled before the signal, so that a handler's stop() holds. With a 100 ms interval,
        // advancing 250 ms fires at 100 and 200 and leaves the timer due at 300.
        if (kind() == TimerKind::repeating) {
            _schedule(_dueMs);
        } else {
            _isActive = false;
        }
        emit timeout();
    }

private:
    void _schedule(qint64 fromMs)
    {
        _isActive = true;
        _dueMs = fromMs + interval().count();
        _startId = _clock->_nextStartId++;
    }

    const ManualClock* _clock;
    bool _isActive = false;
    qint64 _dueMs = 0;
    quint64 _startId = 0;
};

ManualClock::ManualClock(QDateTime start)
    : _now(std::move(start))
{
}

ManualClock::~ManualClock()
{
    for (ManualTimer* timer : std::as_const(_timers)) {
        timer->detach();
    }
}

std::unique_ptr<ClockTimer> ManualClock::makeTimer(std::chrono::milliseconds interval, TimerKind kind) const
{
    return std::make_unique<ManualTimer>(*this, interval, kind);
}

void ManualClock::advanceMs(qint64 ms)
{
    const qint64 targetMs = _elapsedMs + ms;
    // Searched afresh after each firing, because a handler may start, stop or destroy timers. A
    // repeating timer of interval 0 stays due, so this ends only once something stops it.
    while (ManualTimer* due = _nextDue(targetMs)) {
        _moveTo(due->dueMs());
        due->fire();
    }
    _moveTo(targetMs);
}

qsizetype ManualClock::runningTimerCount() const
{
    return std::count_if(_timers.cbegin(), _timers.cend(), [](const ManualTimer* timer) { return timer->isActive(); });
}

ManualTimer* ManualClock::_nextDue(qint64 untilMs) const
{
    ManualTimer* next = nullptr;
    for (ManualTimer* timer : std::as_const(_timers)) {
        // A timer due exactly at `untilMs` still fires.
        if (!timer->isActive() || timer->dueMs() > untilMs) {
            continue;
        }
        if (next == nullptr || timer->dueMs() < next->dueMs()
            || (timer->dueMs() == next->dueMs() && timer->startId() < next->startId())) {
            next = timer;
        }
    }
    return next;
}

void ManualClock::_moveTo(qint64 elapsedMs)
{
    // Moves the wall time by the difference only, which keeps whatever set() put there.
    _now = _now.addMSecs(elapsedMs - _elapsedMs);
    _elapsedMs = elapsedMs;
}

bool waitUntilRunning(const ManualClock& clock, qsizetype count)
{
    // Timers start as the work that runs them goes on: looked at on every short turn.
    QTimer turn;
    turn.start(10);
    // The count must match exactly: more running timers than `count` do not end the wait.
    return waitUntil(&turn, &QTimer::timeout, [&clock, count] { return clock.runningTimerCount() == count; });
}

} // namespace test
