#include "support/await.h"

#include <QTimer>

#include <gtest/gtest.h>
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
    co_await answerAfterATick(fail);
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
