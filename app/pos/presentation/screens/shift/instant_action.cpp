/*
 * Adapts a plain function to the task-returning action an async button expects.
 */
#include "pos/presentation/screens/shift/instant_action.h"

namespace {

QCoro::Task<> runAtOnce(std::function<void()> work)
{
    work();
    co_return;
}

} // namespace

KestroAsyncButton::Action instantAction(std::function<void()> work)
{
    return [work] { return runAtOnce(work); };
}
