/*
 * Tests that a list of tasks is awaited to its end and that the right failure comes out. Each step
 * sleeps on a manual clock, notes its end in a shared list and may then throw, so the list shows
 * the order of finishing and the exception shows which failure was chosen. Clock and list are
 * declared before the tasks that refer to them and so outlive them.
 */
#include "core/utils/await_each.h"

#include "support/await.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace std::chrono_literals;

namespace {

// Finishes after `delay`, failing with `failure` unless it is empty.
QCoro::Task<> step(const Clock& clock, std::chrono::milliseconds delay, std::string failure, QStringList* finished)
{
    co_await clock.sleep(delay);
    // Noted before the throw, so a failing step appears in the list too.
    finished->append(QString::fromStdString(failure.empty() ? "ok" : failure));
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }
}

} // namespace

TEST(AwaitEach, WaitsForEveryTaskAndFailsWithTheFirstInListOrder)
{
    test::ManualClock clock{QDateTime(QDate(2025, 3, 9), QTime(10, 0))};
    QStringList finished;
    std::vector<QCoro::Task<>> tasks;
    // The task listed first ends last, at 3 s against 1 s and 2 s, so the first failure by list
    // and the first by time are different ones.
    tasks.push_back(step(clock, 3s, "first", &finished));
    tasks.push_back(step(clock, 1s, "", &finished));
    tasks.push_back(step(clock, 2s, "second", &finished));
    auto all = awaitEach(std::move(tasks));
    clock.advance(2s);
    // At 2 s "second" has already failed, yet the wait goes on for the task still asleep.
    EXPECT_FALSE(all.isReady());

    clock.advance(1s);
    try {
        test::await(std::move(all));
        ADD_FAILURE() << "awaitEach succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first");
    }
    EXPECT_EQ(finished, (QStringList{QStringLiteral("ok"), QStringLiteral("second"), QStringLiteral("first")}));
}

TEST(AwaitEach, SucceedsWhenEveryTaskDoes)
{
    test::ManualClock clock{QDateTime(QDate(2025, 3, 9), QTime(10, 0))};
    QStringList finished;
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(step(clock, 1s, "", &finished));
    tasks.push_back(step(clock, 1s, "", &finished));
    auto all = awaitEach(std::move(tasks));
    clock.advance(1s);

    EXPECT_NO_THROW(test::await(std::move(all)));
    EXPECT_EQ(finished.size(), 2);
}
