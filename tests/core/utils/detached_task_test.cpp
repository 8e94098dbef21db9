/*
 * Starts a coroutine with runDetached that fails after a one-second wait on a manual clock, and
 * checks that advancing the clock carries it past the wait while its exception stays contained.
 */
#include "core/utils/detached_task.h"

#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

QCoro::Task<> failAfter(const Clock& clock, std::chrono::milliseconds delay, bool* reached)
{
    co_await clock.sleep(delay);
    *reached = true;
    throw std::runtime_error("boom");
}

} // namespace

TEST(DetachedTask, FailureIsContainedAndTheTaskRunsToItsEnd)
{
    test::ManualClock clock{QDateTime(QDate(2025, 3, 9), QTime(10, 0))};
    bool reached = false;
    runDetached(failAfter(clock, 1s, &reached), QStringLiteral("Test"));
    clock.advance(1s);
    EXPECT_TRUE(reached);
}
