#include "core/utils/detached_task.h"

#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace {

QCoro::Task<> failAfterATick(bool* reached)
{
    QTimer timer;
    timer.start(1);
    co_await timer;
    *reached = true;
    throw std::runtime_error("boom");
}

QCoro::Task<> waitMs(int ms)
{
    QTimer timer;
    timer.start(ms);
    co_await timer;
}

} // namespace

TEST(DetachedTask, FailureIsContainedAndTheTaskRunsToItsEnd)
{
    bool reached = false;
    runDetached(failAfterATick(&reached), QStringLiteral("Test"));
    QCoro::waitFor(waitMs(20));
    EXPECT_TRUE(reached);
}
