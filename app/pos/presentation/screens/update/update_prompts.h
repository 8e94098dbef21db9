#pragma once

#include "core/services/app_version_manifest.h"
#include "pos/presentation/screens/update/force_update_barrier_controller.h"
#include "pos/presentation/screens/update/update_prompt_gate.h"

#include <QObject>

#include <qcoro/qcorotask.h>

class AppVersionService;
class Clock;
class Navigator;
class Route;
class UrlOpenerClient;

// Puts the update prompts on a navigator, one at a time: an optional offer is
// not opened while any prompt is shown, and the mandatory barrier replaces
// everything, an open offer included, unless it is already shown.
class UpdatePrompts : public QObject {
    Q_OBJECT

public:
    UpdatePrompts(UrlOpenerClient& opener, AppVersionService& versions,
                  ForceUpdateBarrierController::PendingCount pendingCount, const Clock& clock,
                  QObject* parent = nullptr);

    // Opens UpdateAvailableDialog over the navigator's screens unless a prompt is
    // shown; completes when it has closed, or at once when it did not open.
    QCoro::Task<> offer(Navigator& navigator, AppVersionManifest manifest);
    // Makes ForceUpdateBarrierScreen the navigator's only route unless it
    // already is shown. Every route it removes answers its callers with none.
    void enforce(Navigator& navigator, AppVersionManifest manifest);

    UpdatePromptGate::Prompt shown() const;

private:
    QCoro::Task<> _forgetWhenClosed(Route* route, UpdatePromptGate::Prompt kind);

    UrlOpenerClient& _opener;
    AppVersionService& _versions;
    ForceUpdateBarrierController::PendingCount _pendingCount;
    const Clock& _clock;
    UpdatePromptGate _gate;
};
