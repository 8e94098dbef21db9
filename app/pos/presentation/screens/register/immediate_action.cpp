/*
 * Wraps a plain function in a coroutine that never suspends, so a button can run it as a task.
 */
#include "pos/presentation/screens/register/immediate_action.h"

namespace {

QCoro::Task<> runAtOnce(std::function<void()> action)
{
    action();
    co_return;
}

} // namespace

KestroAsyncButton::Action immediateAction(std::function<void()> action)
{
    return [action = std::move(action)] { return runAtOnce(action); };
}
