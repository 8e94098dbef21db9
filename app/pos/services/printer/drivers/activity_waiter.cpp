/*
 * Suspends a coroutine until a watched signal, the timer or the end of the lifetime object wakes
 * it. All three meet in _resume. It records the outcome that await_resume reads once the coroutine
 * runs.
 */
#include "pos/services/printer/drivers/activity_waiter.h"

#include <utility>

ActivityWaiter::ActivityWaiter(QObject* watched, const QObject* lifetime)
    : QObject(watched)
{
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &ActivityWaiter::_timeOut);
    if (lifetime != nullptr) {
        connect(lifetime, &QObject::destroyed, this, &ActivityWaiter::_end);
    }
}

ActivityWaiter::Awaiter ActivityWaiter::next(std::chrono::milliseconds timeout)
{
    return {*this, timeout};
}

void ActivityWaiter::_suspend(std::coroutine_handle<> waiting, std::chrono::milliseconds timeout)
{
    _waiting = waiting;
    _hasTimedOut = false;
    if (timeout.count() >= 0) {
        _timer.start(timeout);
    }
}

void ActivityWaiter::_wake()
{
    _resume(false);
}

void ActivityWaiter::_timeOut()
{
    _resume(true);
}

void ActivityWaiter::_end()
{
    _isEnded = true;
    _resume(false);
}

void ActivityWaiter::_resume(bool hasTimedOut)
{
    if (!_waiting) {
        return;
    }
    _timer.stop();
    _hasTimedOut = hasTimedOut;
    // The handle is emptied before resuming, since the coroutine may wait again at once and store
    // a new handle here.
    std::exchange(_waiting, {}).resume();
}
