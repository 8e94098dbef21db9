/*
 * Checks whileAlive, which ties a coroutine's wait to the life of a QObject. The wrapped tasks
 * sleep on a manual clock, so a test decides whether the owner dies before they wake. With a
 * living owner the result comes through; with a dead one the awaiting side gets OwnerGone.
 */
#include "engine/while_alive.h"

#include "support/await.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> valueAfter(const Clock& clock, std::chrono::milliseconds delay, int value)
{
    co_await clock.sleep(delay);
    co_return value;
}

QCoro::Task<> doneAfter(const Clock& clock, std::chrono::milliseconds delay)
{
    co_await clock.sleep(delay);
}

// What a service's own handler of ordinary failures would make of the wait.
QCoro::Task<QString> handledAsAFailure(QCoro::Task<int> guarded)
{
    try {
        co_await std::move(guarded);
    } catch (const std::exception&) {
        // OwnerGone must not arrive here, so it cannot derive from std::exception.
        co_return QStringLiteral("ordinary failure");
    }
    co_return QStringLiteral("finished");
}

class WhileAliveTest : public ::testing::Test {
protected:
    test::ManualClock clock{QDateTime(QDate(2025, 3, 9), QTime(10, 0))};
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
};

} // namespace

TEST_F(WhileAliveTest, PassesTheResultOnWhileTheOwnerLives)
{
    auto value = whileAlive(owner.get(), valueAfter(clock, 1s, 7));
    auto done = whileAlive(owner.get(), doneAfter(clock, 1s));
    clock.advance(1s);

    EXPECT_EQ(test::await(std::move(value)), 7);
    EXPECT_NO_THROW(test::await(std::move(done)));
}

TEST_F(WhileAliveTest, AnOwnerDestroyedDuringTheWaitEndsTheCoroutinePastOrdinaryHandlers)
{
    auto value = whileAlive(owner.get(), valueAfter(clock, 1s, 7));
    auto done = whileAlive(owner.get(), doneAfter(clock, 1s));
    auto handled = handledAsAFailure(whileAlive(owner.get(), valueAfter(clock, 1s, 7)));
    // The owner has to go before the clock moves; the other way round the waits would end with it
    // alive and give their results.
    owner.reset();
    clock.advance(1s);

    EXPECT_THROW(test::await(std::move(value)), OwnerGone);
    EXPECT_THROW(test::await(std::move(done)), OwnerGone);
    EXPECT_THROW(test::await(std::move(handled)), OwnerGone);
}
