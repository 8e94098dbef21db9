#include "core/utils/clock.h"

#include "engine/while_alive.h"
#include "support/await.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

QCoro::Task<> sleepThenMark(const Clock& clock, bool* woke)
{
    co_await clock.sleep(1s);
    *woke = true;
}

// The next job of a queue: it sleeps once the job before it has ended,
// however that ended.
QCoro::Task<> sleepAfter(const Clock& clock, QCoro::Task<> before)
{
    try {
        co_await std::move(before);
    } catch (...) {
        // Its end, not its outcome, lets this one go on.
    }
    co_await clock.sleep(1s);
}

struct ClockKind {
    const char* name;
    std::function<std::unique_ptr<Clock>()> make;
};

} // namespace

// A clock that goes fires nothing more: each sleep still on it is unwound
// rather than left suspended for ever, and so is one that the unwinding
// starts on the same clock.
TEST(ClockSleep, EndsWithOwnerGoneWhenItsClockIsDestroyedFirst)
{
    const ClockKind kinds[] = {
        {"system", [] { return std::make_unique<SystemClock>(); }},
        {"manual", [] { return std::make_unique<test::ManualClock>(QDateTime(QDate(2025, 3, 9), QTime(10, 0))); }},
    };
    for (const ClockKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<Clock> clock = kind.make();
        bool woke = false;
        auto sleeping = sleepThenMark(*clock, &woke);
        auto queued = sleepAfter(*clock, clock->sleep(1s));

        clock.reset();

        EXPECT_THROW(test::await(std::move(sleeping)), OwnerGone);
        EXPECT_THROW(test::await(std::move(queued)), OwnerGone);
        EXPECT_FALSE(woke);
    }
}
