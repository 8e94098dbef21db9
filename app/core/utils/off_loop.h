#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace OffLoop {

// Runs `work` on the thread it is given and hands its outcome to `promise`.
template <typename Result, typename Work> void settle(QPromise<Result>& promise, Work& work)
{
    try {
        if constexpr (std::is_void_v<Result>) {
            work();
        } else {
            // Held by pointer so that the caller's thread moves the value out
            // rather than copying it.
            promise.addResult(std::make_shared<typename Result::element_type>(work()));
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

} // namespace OffLoop

// Runs `work` on a thread of the global pool and resumes the caller on its own
// thread with the result, so that a long computation (writing or reading a
// large JSON text) does not hold the event loop. `work` takes values and
// returns a value: it touches no object that lives on the caller's thread. A
// failure of `work` reaches the caller as the same exception.
template <typename Work> QCoro::Task<std::invoke_result_t<Work&>> offLoop(Work work)
{
    using Result = std::invoke_result_t<Work&>;
    using Held = std::conditional_t<std::is_void_v<Result>, void, std::shared_ptr<Result>>;
    auto promise = std::make_shared<QPromise<Held>>();
    const QFuture<Held> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, work = std::move(work)]() mutable { OffLoop::settle(*promise, work); });
    if constexpr (std::is_void_v<Result>) {
        co_await done;
    } else {
        const std::shared_ptr<Result> result = co_await done;
        co_return std::move(*result);
    }
}
