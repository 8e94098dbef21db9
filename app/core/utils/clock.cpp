#include "core/utils/clock.h"

#include "engine/while_alive.h"

#include <QTimer>

#include <algorithm>
#include <coroutine>

namespace {

class SystemTimer : public ClockTimer {
public:
    SystemTimer(std::chrono::milliseconds interval, TimerKind kind)
        : ClockTimer(interval, kind)
    {
        // These are waits a person sees (a notice, a lock, a retry): the coarse
        // default may be late by 5 %, which is seconds on the longest of them.
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setSingleShot(kind == TimerKind::singleShot);
        _timer.setInterval(interval);
        connect(&_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }

    void start() override { _timer.start(); }
    void stop() override { _timer.stop(); }
    bool isActive() const override { return _timer.isActive(); }

private:
    QTimer _timer;
};

} // namespace

// One sleep under way: its timer's timeout resumes it, or the end of its
// clock unwinds it. It is resumed inside the timeout signal itself, so a test
// that fires the timer sees everything up to the coroutine's next wait done.
class Clock::Sleep {
public:
    Sleep(const Clock& clock, ClockTimer& timer)
        : _clock(clock)
        , _timer(timer)
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        _waiting = waiting;
        _clock._sleeps.push_back(this);
        _connection = QObject::connect(&_timer, &ClockTimer::timeout, &_timer, [this] { _resume(); });
        _timer.start();
    }
    void await_resume() const
    {
        if (_isEnded) {
            throw OwnerGone{};
        }
    }

    // From the clock's destructor: its timer will never fire.
    void end()
    {
        _isEnded = true;
        _resume();
    }

private:
    void _resume()
    {
        QObject::disconnect(_connection);
        std::erase(_clock._sleeps, this);
        _waiting.resume();
    }

    const Clock& _clock;
    ClockTimer& _timer;
    QMetaObject::Connection _connection;
    std::coroutine_handle<> _waiting;
    bool _isEnded = false;
};

Clock::~Clock()
{
    _isEnding = true;
    // An unwound sleep may start another on this clock (the next job of a
    // queue), which ends at once; each ended sleep leaves the list itself.
    while (!_sleeps.empty()) {
        _sleeps.front()->end();
    }
}

QCoro::Task<> Clock::sleep(std::chrono::milliseconds duration) const
{
    // A clock being destroyed has no timers to make any more.
    if (_isEnding) {
        throw OwnerGone{};
    }
    const std::unique_ptr<ClockTimer> timer = makeTimer(duration, TimerKind::singleShot);
    Sleep sleep(*this, *timer);
    co_await sleep;
}

std::unique_ptr<ClockTimer> SystemClock::makeTimer(std::chrono::milliseconds interval, TimerKind kind) const
{
    return std::make_unique<SystemTimer>(interval, kind);
}
