#include "core/utils/clock.h"

#include <QTimer>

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

// Resumes the waiting coroutine inside the timeout signal itself, so a test
// that fires the timer sees everything up to the coroutine's next wait done.
class TimeoutAwaiter {
public:
    explicit TimeoutAwaiter(ClockTimer& timer)
        : _timer(timer)
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        _connection = QObject::connect(&_timer, &ClockTimer::timeout, &_timer, [this, waiting] {
            QObject::disconnect(_connection);
            waiting.resume();
        });
        _timer.start();
    }
    void await_resume() const noexcept { }

private:
    ClockTimer& _timer;
    QMetaObject::Connection _connection;
};

} // namespace

QCoro::Task<> Clock::sleep(std::chrono::milliseconds duration) const
{
    const std::unique_ptr<ClockTimer> timer = makeTimer(duration, TimerKind::singleShot);
    TimeoutAwaiter timeout(*timer);
    co_await timeout;
}

std::unique_ptr<ClockTimer> SystemClock::makeTimer(std::chrono::milliseconds interval, TimerKind kind) const
{
    return std::make_unique<SystemTimer>(interval, kind);
}
