#pragma once

#include <qcoro/qcorotask.h>

#include <utility>

namespace test {

// Runs the event loop until the task completes and returns its value; a failure
// of the task is rethrown here, so EXPECT_THROW works on awaited operations.
template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

inline void await(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

} // namespace test
