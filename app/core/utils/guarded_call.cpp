#include "core/utils/guarded_call.h"

#include "core/utils/detached_task.h"

#include <qcoro/qcorotask.h>

// A task that has already run `action` when it is returned: what it throws is
// kept in the task for runDetached to log and report.
static QCoro::Task<> callNow(std::function<void()> action)
{
    action();
    co_return;
}

void runGuarded(const std::function<void()>& action, QString source)
{
    runDetached(callNow(action), std::move(source));
}
