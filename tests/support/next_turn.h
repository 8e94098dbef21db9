#pragma once

#include "support/await.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace test {

namespace detail {

inline QCoro::Task<> zeroTimer()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

} // namespace detail

// Lets what is already posted run (layout requests, deferred deletes, queued
// signals) through one turn of the event loop. No time passes for the test.
inline void runPostedEvents()
{
    await(detail::zeroTimer());
}

} // namespace test
