/*
 * Opens the update prompts and keeps the gate in step with them. Both entry points claim the gate
 * before they touch the navigator and release it when their route has closed; offer() waits for
 * that itself, while enforce() returns at once and leaves it to a detached task.
 */
#include "pos/presentation/screens/update/update_prompts.h"

#include "core/utils/detached_task.h"
#include "engine/while_alive.h"
#include "pos/presentation/screens/update/force_update_barrier_screen.h"
#include "pos/presentation/screens/update/update_available_dialog.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

UpdatePrompts::UpdatePrompts(UrlOpenerClient& opener, AppVersionService& versions,
                             ForceUpdateBarrierController::PendingCount pendingCount, const Clock& clock,
                             QObject* parent)
    : QObject(parent)
    , _opener(opener)
    , _versions(versions)
    , _pendingCount(std::move(pendingCount))
    , _clock(clock)
{
}

QCoro::Task<> UpdatePrompts::offer(Navigator& navigator, AppVersionManifest manifest)
{
    if (!_gate.tryOpen(UpdatePromptGate::Prompt::optional)) {
        co_return;
    }
    co_await whileAlive(this, UpdateAvailableDialog::show(&navigator, std::move(manifest), _opener, _versions));
    // If the barrier replaced this offer, the gate already holds mandatory and this call leaves it
    // so.
    _gate.closed(UpdatePromptGate::Prompt::optional);
}

void UpdatePrompts::enforce(Navigator& navigator, AppVersionManifest manifest)
{
    if (!_gate.tryOpen(UpdatePromptGate::Prompt::mandatory)) {
        return;
    }
    // _pendingCount is passed on without a move, since a later call needs it again after this
    // barrier has closed.
    auto* barrier = new ForceUpdateBarrierScreen(std::move(manifest), _opener, _pendingCount, _clock);
    Route* route = navigator.pushAndRemoveAll(new PageRoute(barrier));
    runDetached(_forgetWhenClosed(route, UpdatePromptGate::Prompt::mandatory), QStringLiteral("UpdatePrompts"));
}

UpdatePromptGate::Prompt UpdatePrompts::shown() const
{
    return _gate.shown();
}

QCoro::Task<> UpdatePrompts::_forgetWhenClosed(Route* route, UpdatePromptGate::Prompt kind)
{
    co_await whileAlive(this, route->closed());
    _gate.closed(kind);
}
