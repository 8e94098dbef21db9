#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

// The register's one lifetime rule: work an object starts (a coroutine, a
// database job, a request, a timer, a print) never resumes into it after it
// is gone. Its mechanism: the object that starts work is a QObject, the
// owner, and each of its coroutines awaits work it does not own through
// whileAlive(this, work), database jobs through LocalDatabaseService::run(*this,
// job), whose hand-back makes the same check. When the work ends after the
// owner is gone, the waiting frame is not continued: it is unwound by
// OwnerGone, so no statement of the owner runs and every frame is freed.
// It lives in the engine because the rule holds on both sides of the
// messenger: in App, and in the host's plug-ins that answer it.

// Thrown through a coroutine whose owner was destroyed while it waited:
// nothing after the wait may touch the owner or what it was built on.
// Deliberately not a std::exception, so no handler of ordinary failures takes
// it; a catch-all rethrows it before it touches anything, and only
// runDetached (quietly) and a test's await ever keep it.
struct OwnerGone { };

// Awaits `task`, then fails with OwnerGone when `owner` has been destroyed
// meanwhile, whether the task succeeded or failed. Only this frame's copy of
// the pointer is read after the wait, never the caller's members.
template <typename T> QCoro::Task<T> whileAlive(QPointer<const QObject> owner, QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr failure;
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!owner) {
        throw OwnerGone{};
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*value);
}

inline QCoro::Task<> whileAlive(QPointer<const QObject> owner, QCoro::Task<> task)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!owner) {
        throw OwnerGone{};
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
