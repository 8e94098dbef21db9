/*
 * Checks that timers and sleeps on a hand-driven clock end only as a test advances it, and that
 * the system clock's timers run on the real event loop. The fixture records each firing as text,
 * so a test starts its timers, advances the clock and compares the list. The recording slot is
 * connected when a timer is made, so a handler added later finds its own firing already in the
 * list.
 */
#include "support/manual_clock.h"

#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

class ManualClockTest : public ::testing::Test {
protected:
    // Records each firing as "<name>@<ms since the start>".
    std::unique_ptr<ClockTimer> timer(const QString& name, std::chrono::milliseconds interval,
                                      TimerKind kind = TimerKind::singleShot)
    {
        std::unique_ptr<ClockTimer> made = clock.makeTimer(interval, kind);
        QObject::connect(made.get(), &ClockTimer::timeout, made.get(), [this, name] {
            // The clock is read while the timer fires, so a clock that jumped straight to the end
            // of the advance would record the wrong offset.
            fired.append(QStringLiteral("%1@%2").arg(name).arg(start.msecsTo(clock.now())));
        });
        return made;
    }

    // Stays above the clock, which is initialised from it; members are built in the order they are
    // declared.
    const QDateTime start{QDate(2025, 3, 9), QTime(10, 0)};
    test::ManualClock clock{start};
    QStringList fired;
};

// The coroutine holds only a reference to the clock, so the clock must outlive the returned task.
QCoro::Task<int> valueAfter(const Clock& clock, std::chrono::milliseconds delay, int value)
{
    co_await clock.sleep(delay);
    co_return value;
}

} // namespace

TEST_F(ManualClockTest, AdvancingFiresDueTimersInOrderEachAtItsOwnTime)
{
    const auto lock = timer(QStringLiteral("lock"), 120s);
    const auto notice = timer(QStringLiteral("notice"), 4s);
    const auto poll = timer(QStringLiteral("poll"), 1500ms, TimerKind::repeating);
    const auto sameTimeLaterStart = timer(QStringLiteral("debounce"), 3s);
    lock->start();
    notice->start();
    poll->start();
    clock.advanceMs(1000);
    sameTimeLaterStart->start(); // due at 4 s too, started after the notice

    // Runs from 1 s to 5 s: the poll's next firing would be at 6 s and the lock's at 120 s, so
    // both stay active.
    clock.advance(4s);

    EXPECT_EQ(fired,
              (QStringList{QStringLiteral("poll@1500"), QStringLiteral("poll@3000"), QStringLiteral("notice@4000"),
                           QStringLiteral("debounce@4000"), QStringLiteral("poll@4500")}));
    EXPECT_EQ(clock.now(), start.addSecs(5));
    EXPECT_FALSE(notice->isActive());
    EXPECT_TRUE(poll->isActive());
    EXPECT_TRUE(lock->isActive());
}

TEST_F(ManualClockTest, RestartingOrStoppingInAHandlerCountsFromThatMoment)
{
    const auto debounce = timer(QStringLiteral("debounce"), 350ms);
    const auto typing = timer(QStringLiteral("typing"), 200ms, TimerKind::repeating);
    QObject::connect(typing.get(), &ClockTimer::timeout, typing.get(), [&] {
        debounce->start();
        // Each key restarts the 350 ms wait after only 200 ms, so no debounce firing is in the
        // list yet and a size of 3 means three keys.
        if (fired.size() == 3) {
            typing->stop();
        }
    });
    typing->start();

    clock.advance(2s);

    // Keys at 200, 400 and 600 ms; the search runs 350 ms after the last.
    EXPECT_EQ(fired,
              (QStringList{QStringLiteral("typing@200"), QStringLiteral("typing@400"), QStringLiteral("typing@600"),
                           QStringLiteral("debounce@950")}));
}

TEST_F(ManualClockTest, SettingTheWallTimeFiresNothing)
{
    const auto notice = timer(QStringLiteral("notice"), 4s);
    notice->start();

    clock.set(start.addDays(1));
    EXPECT_TRUE(fired.isEmpty());

    clock.advance(4s);
    // Only the count is compared, since the recorded offset would include the day the clock was
    // set forward.
    EXPECT_EQ(fired.size(), 1);
    EXPECT_EQ(clock.now(), start.addDays(1).addSecs(4));
}

TEST_F(ManualClockTest, ATimerDestroyedByItsOwnHandlerEndsTheAdvanceCleanly)
{
    std::unique_ptr<ClockTimer> once = timer(QStringLiteral("once"), 1s, TimerKind::repeating);
    // Deletes the timer during its own signal. As a repeating timer it would be due again at 2 s
    // and 3 s, yet only its first firing may be listed.
    QObject::connect(once.get(), &ClockTimer::timeout, once.get(), [&once] { once.reset(); });
    const auto later = timer(QStringLiteral("later"), 2s);
    once->start();
    later->start();

    clock.advance(3s);

    EXPECT_EQ(fired, (QStringList{QStringLiteral("once@1000"), QStringLiteral("later@2000")}));
}

TEST_F(ManualClockTest, ASleepEndsInsideTheAdvanceThatReachesIt)
{
    auto answer = valueAfter(clock, 2s, 42);
    clock.advance(1999ms);
    EXPECT_FALSE(answer.isReady());

    clock.advance(1ms);
    // No event loop runs between the advance and this check, so the coroutine must have resumed
    // within the advance.
    EXPECT_TRUE(answer.isReady());
    EXPECT_EQ(test::await(std::move(answer)), 42);
}

TEST(SystemClock, TimersFireOnTheEventLoop)
{
    const SystemClock clock;
    const auto repeating = clock.makeTimer(1ms, TimerKind::repeating);
    int ticks = 0;
    QObject::connect(repeating.get(), &ClockTimer::timeout, repeating.get(), [&ticks] { ++ticks; });
    repeating->start();

    EXPECT_EQ(test::await(valueAfter(clock, 20ms, 7)), 7);
    // A busy machine may deliver few ticks during the sleep, so this waits for the third instead
    // of expecting a fixed number.
    EXPECT_TRUE(test::waitUntil(repeating.get(), &ClockTimer::timeout, [&ticks] { return ticks >= 3; }))
        << "the repeating timer stopped after " << ticks << " ticks";
    EXPECT_TRUE(repeating->isActive());
    repeating->stop();
    EXPECT_FALSE(repeating->isActive());
}
