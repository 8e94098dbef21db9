#pragma once

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

namespace test {

namespace detail {

// QCoro::waitFor loses a failure raised after the task's first suspension and
// then never quits its loop, so tests drive the loop themselves.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* failure, bool* done,
                     QEventLoop* loop)
{
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<bool> asValue(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

} // namespace detail

// Runs the event loop until the task completes and returns its value; a failure
// of the task is rethrown here, so EXPECT_THROW works on awaited operations.
template <typename T> T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
    [[maybe_unused]] auto settling = detail::settle<T>(std::move(task), &value, &failure, &done, &loop);
    if (!done) {
        loop.exec();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*value);
}

inline void await(QCoro::Task<> task)
{
    await(detail::asValue(std::move(task)));
}

} // namespace test
