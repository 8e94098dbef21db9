#pragma once

#include "support/hang_timeout.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace test {

// Thrown by await after it has failed the test for a hung task. Not a
// std::exception, so an EXPECT_THROW waiting for the task's own failure does
// not take it.
struct AwaitTimedOut { };

namespace detail {

template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr failure;
    bool isDone = false;
    QEventLoop* loop = nullptr; // null while nobody waits any more
};

// QCoro::waitFor loses a failure raised after the task's first suspension and
// then never quits its loop, so tests drive the loop themselves. The outcome is
// shared, so a task that finishes after await gave up on it writes nowhere
// stale.
template <typename T> QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->isDone = true;
    if (outcome->loop != nullptr) {
        outcome->loop->quit();
    }
}

inline QCoro::Task<bool> asValue(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

} // namespace detail

// Runs the event loop until the task completes and returns its value; a failure
// of the task is rethrown here, so EXPECT_THROW works on awaited operations.
// A task still running after `timeout` (by default, only a hung one) fails the
// test with a message saying so and throws AwaitTimedOut, instead of hanging
// the suite.
template <typename T> T await(QCoro::Task<T> task, std::chrono::milliseconds timeout = hangTimeout)
{
    const auto outcome = std::make_shared<detail::Outcome<T>>();
    [[maybe_unused]] auto settling = detail::settle<T>(std::move(task), outcome);
    if (!outcome->isDone) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(timeout);
        outcome->loop = &loop;
        loop.exec();
        outcome->loop = nullptr;
    }
    if (!outcome->isDone) {
        ADD_FAILURE() << "test::await: the task did not finish within " << timeout.count()
                      << " ms; it waits for something that never comes";
        throw AwaitTimedOut{};
    }
    if (outcome->failure) {
        std::rethrow_exception(outcome->failure);
    }
    return std::move(*outcome->value);
}

inline void await(QCoro::Task<> task, std::chrono::milliseconds timeout = hangTimeout)
{
    await(detail::asValue(std::move(task)), timeout);
}

} // namespace test
