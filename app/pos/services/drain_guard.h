#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>
#include <vector>

// Thrown through a drain pass whose service has gone while it waited: nothing
// after the wait may touch the service or what it was built on. Deliberately
// not a std::exception, so no handler of ordinary failures takes it.
struct DrainAbandoned { };

// Awaits `task`, then fails with DrainAbandoned when `owner` has been
// destroyed meanwhile. Only this frame's copy of the pointer is read after the
// wait, never the caller's members.
template <typename T> QCoro::Task<T> whileAlive(QPointer<const QObject> owner, QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    if (!owner) {
        throw DrainAbandoned{};
    }
    co_return value;
}

inline QCoro::Task<> whileAlive(QPointer<const QObject> owner, QCoro::Task<> task)
{
    co_await std::move(task);
    if (!owner) {
        throw DrainAbandoned{};
    }
}

// Awaits tasks that are already running, in order, every one of them, then
// fails with the first failure among them. Jobs handed to the database worker
// together run back to back, without a turn of the event loop between them.
inline QCoro::Task<> awaitEach(std::vector<QCoro::Task<>> tasks)
{
    std::exception_ptr firstFailure;
    for (QCoro::Task<>& task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}
