#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>
#include <vector>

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
