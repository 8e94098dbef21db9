#pragma once

#include "core/controls/kestro_async_button.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace ImmediateAction {

inline QCoro::Task<> run(std::function<void()> action)
{
    action();
    co_return;
}

} // namespace ImmediateAction

// A button action that is done when it returns: an async button reacts only
// to taps it has an action for.
inline KestroAsyncButton::Action immediate(std::function<void()> action)
{
    return [action] { return ImmediateAction::run(action); };
}
