#pragma once

#include "engine/while_alive.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>

// Lets one coroutine at a time wait for the next of the signals it watches on
// a socket or process, or for a time-out. It resumes the coroutine directly
// from the signal: QCoro's signal awaiter queues its resumption, and a second
// emission queued before the first is delivered resumes an awaiter that is
// gone. A child of the watched object, so it lives exactly as long; nothing
// may destroy the watched object while a coroutine waits on it.
//
// Its waits end with `lifetime`, when given (the driver whose operations wait
// here): once that is destroyed, the coroutine waiting fails at once with
// OwnerGone, and so does every later wait, rather than waiting on a printer or
// a program for an owner that is gone. Without one, a wait ends only with its
// signal or its time-out.
class ActivityWaiter : public QObject {
    Q_OBJECT

public:
    ActivityWaiter(QObject* watched, const QObject* lifetime);

    template <typename Sender, typename Signal> void watch(Sender* sender, Signal signal)
    {
        connect(sender, signal, this, &ActivityWaiter::_wake);
    }

    class Awaiter {
    public:
        Awaiter(ActivityWaiter& waiter, std::chrono::milliseconds timeout)
            : _waiter(waiter)
            , _timeout(timeout)
        {
        }
        bool await_ready() const noexcept { return _waiter._isEnded; }
        void await_suspend(std::coroutine_handle<> waiting) { _waiter._suspend(waiting, _timeout); }
        // False when the time-out passed first.
        bool await_resume() const
        {
            if (_waiter._isEnded) {
                throw OwnerGone{};
            }
            return !_waiter._hasTimedOut;
        }

    private:
        ActivityWaiter& _waiter;
        std::chrono::milliseconds _timeout;
    };

    // The next watched signal (true) or the end of `timeout` (false); a
    // negative time-out never ends.
    Awaiter next(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

private:
    void _suspend(std::coroutine_handle<> waiting, std::chrono::milliseconds timeout);
    void _wake();
    void _timeOut();
    void _end();
    void _resume(bool hasTimedOut);

    QTimer _timer;
    std::coroutine_handle<> _waiting;
    bool _hasTimedOut = false;
    bool _isEnded = false;
};
