/*
 * Checks test::await with small coroutines that suspend on a one-millisecond timer or on a signal,
 * and then return, throw or stay suspended. Tasks with and without a value are both covered, as is
 * giving up on one that does not finish.
 */
#include "support/await.h"

#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace {

QCoro::Task<int> answerAfterATick(bool fail)
{
    QTimer timer;
    timer.start(1);
    co_await timer;
    if (fail) {
        throw std::runtime_error("late failure");
    }
    co_return 42;
}

QCoro::Task<> finishAfterATick(bool fail)
{
    // The answer is dropped, but a failure in the inner task still passes through to whoever
    // awaits this one.
    co_await answerAfterATick(fail);
}

// Hangs until `object` is renamed.
QCoro::Task<int> answerWhenRenamed(QObject* object)
{
    co_await qCoro(object, &QObject::objectNameChanged);
    co_return 1;
}

} // namespace

TEST(Await, ReturnsTheValueOfATaskThatSuspended)
{
    EXPECT_EQ(test::await(answerAfterATick(false)), 42);
    EXPECT_NO_THROW(test::await(finishAfterATick(false)));
}

TEST(Await, RethrowsAFailureRaisedAfterTheFirstSuspension)
{
    EXPECT_THROW(test::await(answerAfterATick(true)), std::runtime_error);
    EXPECT_THROW(test::await(finishAfterATick(true)), std::runtime_error);
}

TEST(Await, AHungTaskFailsTheTestWithAMessageInsteadOfHanging)
{
    // Declared out here so that it outlives the abandoned task, which still waits for its signal.
    QObject silent;
    EXPECT_NONFATAL_FAILURE(
        EXPECT_THROW(test::await(answerWhenRenamed(&silent), std::chrono::milliseconds(20)), test::AwaitTimedOut),
        "the task did not finish within 20 ms");

    // Finishing after await gave up on it touches nothing of the await that is gone.
    silent.setObjectName(QStringLiteral("late"));
    // A later await must still get its own answer after the abandoned task's signal has fired.
    EXPECT_EQ(test::await(answerAfterATick(false)), 42);
}
