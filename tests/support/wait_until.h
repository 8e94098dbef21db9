#pragma once

#include "support/hang_timeout.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace test {

// Runs the event loop until `isDone()` holds, testing it after each emission of
// `signal` by `sender`; gives up after `timeout` (by default, only when it
// never holds). Yields whether it holds, as it stands on return: what held
// when the loop was told to stop may not hold once the loop has stopped (a
// list built anew between the two), and is then waited for again. (Awaiting a
// signal with QCoro instead breaks when the signal fires twice before the
// awaiting coroutine resumes.)
template <typename Sender, typename Signal, typename Predicate>
bool waitUntil(Sender* sender, Signal signal, Predicate isDone, std::chrono::milliseconds timeout = hangTimeout)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, [&loop, &isDone] {
        if (isDone()) {
            loop.quit();
        }
    });
    deadline.start(timeout);
    for (;;) {
        if (isDone()) {
            return true;
        }
        if (!deadline.isActive()) {
            return false;
        }
        loop.exec();
    }
}

} // namespace test
