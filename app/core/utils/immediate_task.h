#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

// Work done at once, handed on where a task is asked for (a button's action,
// a screen's work after its first frame): the task has finished by the time
// the caller receives it.
inline QCoro::Task<> runAtOnce(std::function<void()> work)
{
    work();
    co_return;
}
