/*
 * Watches the sign-in, cart, shift, settings and database health, and turns their changes into
 * signals for the root. Most handlers compare the new state with a remembered flag, because a
 * notifier's change says nothing about which part moved. A version policy arrives with the sign-in
 * state and goes through checkAppVersion; a mandatory update blocked by an open ticket is parked
 * in the version service until _presentPendingMandatory takes it out. Inactivity ends the staff
 * session first and is announced as a lock afterwards.
 */
#include "pos/presentation/screens/root/kestro_pos_app_controller.h"

#include "core/config/terminal_config_service.h"
#include "core/platform/haptic_feedback.h"
#include "core/services/app_version_service.h"
#include "core/services/telemetry_service.h"
#include "core/services/update_requirement.h"
#include "core/utils/detached_task.h"
#include "core/utils/guarded_call.h"
#include "engine/while_alive.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/database_health_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/shift_notifier.h"

#include <QDebug>

static const QString source = QStringLiteral("KestroPosApp");

KestroPosAppController::KestroPosAppController(Collaborators collaborators, const Clock& clock, QObject* parent)
    : QObject(parent)
    , _deps(std::move(collaborators))
    , _inactivity(clock)
    , _hadSession(_deps.auth.state().session.has_value())
    , _cartWasEmpty(_deps.cart.state().isEmpty())
    , _hadActiveShift(_deps.shift.state().hasActiveShift)
    , _showsDamageWarning(_deps.databaseHealth.state().isDamaged())
{
    // The monitor is given the present session and timeout before anything is connected, since the
    // notifiers report only what changes from here on.
    _inactivity.setSessionPresent(_hadSession);
    _inactivity.setTimeoutSeconds(_deps.settings.state().autoLockTimeout);
    connect(&_inactivity, &InactivityMonitor::lockRequested, this, &KestroPosAppController::_handleLockTimeout);
    connect(&_deps.auth, &NotifierBase::changed, this, [this] { runGuarded([this] { _onAuthChanged(); }, source); });
    connect(&_deps.cart, &NotifierBase::changed, this, [this] { runGuarded([this] { _onCartChanged(); }, source); });
    connect(&_deps.shift, &NotifierBase::changed, this, [this] { runGuarded([this] { _onShiftChanged(); }, source); });
    connect(&_deps.settings, &NotifierBase::changed, this,
            [this] { runGuarded([this] { _followAutoLockSetting(); }, source); });
    connect(&_deps.databaseHealth, &NotifierBase::changed, this,
            [this] { runGuarded([this] { _onDatabaseHealthChanged(); }, source); });
}

KestroPosAppController::~KestroPosAppController() = default;

KestroPosAppController::Home KestroPosAppController::home() const
{
    return _deps.config.hasTenant() ? Home::pinPad : Home::pairing;
}

QCoro::Task<> KestroPosAppController::afterFirstFrame()
{
    co_await whileAlive(this, TelemetryService::syncContext(_deps.config));
    // Runs after the telemetry step has finished. The shift is read only now, so one opened during
    // that wait is counted.
    co_await whileAlive(this, _deps.syncWakeLock(_deps.shift.state().hasActiveShift));
}

void KestroPosAppController::recordActivity()
{
    _inactivity.recordActivity();
}

const InactivityMonitor& KestroPosAppController::inactivity() const
{
    return _inactivity;
}

bool KestroPosAppController::showsDamageWarning() const
{
    return _showsDamageWarning;
}

// The manifest is taken by value because the task outlives the call that starts it: the copy lives
// in the coroutine while it waits.
QCoro::Task<> KestroPosAppController::checkAppVersion(AppVersionManifest manifest)
{
    const QString current = co_await whileAlive(this, _deps.versions.getCurrentVersionString());
    switch (_deps.versions.evaluate(current, manifest)) {
    case UpdateRequirement::mandatory:
        // The cart is read after the wait for the version, so the decision rests on the ticket as
        // it is now.
        if (!_deps.cart.state().isEmpty()) {
            // A sale is open: the barrier waits for the cart to empty or the session to end.
            _deps.versions.setPendingMandatoryUpdate(manifest);
            co_return;
        }
        // Drops a policy parked by an earlier check, which would otherwise be announced a second
        // time when the cart next empties.
        _deps.versions.clearPendingMandatoryUpdate();
        emit mandatoryUpdateDue(manifest);
        co_return;
    case UpdateRequirement::optional: {
        // Snoozing goes by version: putting off one release does not silence the prompt for a
        // later one.
        const bool snoozed = co_await whileAlive(this, _deps.versions.isSnoozed(manifest.latestVersion));
        if (!snoozed) {
            emit optionalUpdateDue(manifest);
        }
        co_return;
    }
    case UpdateRequirement::none:
        co_return;
    }
}

void KestroPosAppController::_onAuthChanged()
{
    const AuthState& state = _deps.auth.state();
    const bool hasSession = state.session.has_value();
    // Only the step from signed in to signed out counts; a change while nobody is signed in does
    // not. The flag is renewed before anything is announced, so a nested change compares with the
    // new value.
    const bool sessionEnded = _hadSession && !hasSession;
    _hadSession = hasSession;
    _inactivity.setSessionPresent(hasSession);

    // The tests run from left to right: the pointer before it is followed, the object type and the
    // key before at() reads it, as at() throws when the key is absent.
    if (state.isLiveBootstrap && state.bootstrapData != nullptr && state.bootstrapData->is_object()
        && state.bootstrapData->contains("app_version")) {
        const AppVersionManifest manifest = AppVersionManifest::fromJson(state.bootstrapData->at("app_version"));
        runDetached(checkAppVersion(manifest), source);
    }
    // Here a parked update is announced even if the ticket still has lines, because no one is
    // signed in to finish the sale.
    if (sessionEnded) {
        _presentPendingMandatory();
    }
}

void KestroPosAppController::_onCartChanged()
{
    const bool isEmpty = _deps.cart.state().isEmpty();
    // Going from 2 lines to 1 does nothing; going from 1 to 0 releases the parked update. A cart
    // that was already empty does not count again.
    const bool emptied = isEmpty && !_cartWasEmpty;
    _cartWasEmpty = isEmpty;
    if (emptied) {
        _presentPendingMandatory();
    }
}

void KestroPosAppController::_onShiftChanged()
{
    const bool hasActiveShift = _deps.shift.state().hasActiveShift;
    // Other shift changes leave the wake-lock alone; it is only touched when a shift opens or
    // closes.
    if (hasActiveShift == _hadActiveShift) {
        return;
    }
    _hadActiveShift = hasActiveShift;
    runDetached(_deps.syncWakeLock(hasActiveShift), source);
}

void KestroPosAppController::_followAutoLockSetting()
{
    _inactivity.setTimeoutSeconds(_deps.settings.state().autoLockTimeout);
}

void KestroPosAppController::_presentPendingMandatory()
{
    const std::optional<AppVersionManifest> pending = _deps.versions.pendingMandatoryUpdate();
    if (!pending) {
        return;
    }
    // Cleared before the signal goes out, so that a listener causing another cart or sign-in
    // change does not get the same update twice. The local copy keeps the manifest for the signal.
    _deps.versions.clearPendingMandatoryUpdate();
    emit mandatoryUpdateDue(*pending);
}

// The lock keeps the ticket, the shift and the outbox: only the staff session ends.
void KestroPosAppController::_handleLockTimeout()
{
    // With no session there is nothing to lock, so a timeout then gives neither a buzz nor a
    // signal.
    if (!_deps.auth.state().session) {
        return;
    }
    HapticFeedback::perform(HapticKind::mediumImpact);
    // The session ends before locked() is sent, so the listener that clears the screens already
    // finds the register signed out.
    _deps.auth.lockRegister();
    qDebug().noquote() << QStringLiteral("🔒 [KestroPosApp]: locked after inactivity");
    emit locked();
}

void KestroPosAppController::_onDatabaseHealthChanged()
{
    const bool isDamaged = _deps.databaseHealth.state().isDamaged();
    // Repeated checks with the same result stay silent; the banner hears only of a switch between
    // damaged and sound.
    if (isDamaged == _showsDamageWarning) {
        return;
    }
    _showsDamageWarning = isDamaged;
    emit damageWarningChanged(isDamaged);
}
