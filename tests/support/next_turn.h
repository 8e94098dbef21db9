#pragma once

#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

namespace test {

// Completes on a later turn of the event loop, after everything queued before
// it (posted calls, layout requests): for what a screen does "right after" a
// frame or a tap, never for waiting on time.
inline QCoro::Task<> nextTurn()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

} // namespace test
