#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <utility>

// Thrown through a coroutine whose owner was destroyed while it waited:
// nothing after the wait may touch the owner or what it was built on.
// Deliberately not a std::exception, so no handler of ordinary failures takes it.
struct OwnerGone { };

// Awaits `task`, then fails with OwnerGone when `owner` has been destroyed
// meanwhile. Only this frame's copy of the pointer is read after the wait,
// never the caller's members.
template <typename T> QCoro::Task<T> whileAlive(QPointer<const QObject> owner, QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    if (!owner) {
        throw OwnerGone{};
    }
    co_return value;
}

inline QCoro::Task<> whileAlive(QPointer<const QObject> owner, QCoro::Task<> task)
{
    co_await std::move(task);
    if (!owner) {
        throw OwnerGone{};
    }
}
