#pragma once

#include "core/services/app_version_manifest.h"
#include "pos/presentation/screens/auth/inactivity_monitor.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

class AppVersionService;
class AuthNotifier;
class CartNotifier;
class Clock;
class DatabaseHealthNotifier;
class PosSettingsNotifier;
class ShiftNotifier;
class TerminalConfigService;

// What the register's root decides without a window: the first screen, the
// auto-lock, and its standing listeners. The display stays awake while a shift
// is open; the back end's version policy is checked on every change of the
// sign-in state while a live bootstrap carries one; a mandatory update that
// arrives while a ticket has lines waits until the cart empties or the session
// ends. The listeners act on changes only: the values found at construction
// are where they start from. Damage found in the local database is told for
// as long as the latest check reports it, whenever it was found.
class KestroPosAppController : public QObject {
    Q_OBJECT

public:
    enum class Home { pairing, pinPad };

    struct Collaborators {
        AuthNotifier& auth;
        CartNotifier& cart;
        ShiftNotifier& shift;
        PosSettingsNotifier& settings;
        AppVersionService& versions;
        TerminalConfigService& config;
        DatabaseHealthNotifier& databaseHealth;
        // Keeps the display awake, or lets it sleep (KioskService::syncShiftState).
        std::function<QCoro::Task<>(bool shiftActive)> syncWakeLock;
    };

    KestroPosAppController(Collaborators collaborators, const Clock& clock, QObject* parent = nullptr);
    ~KestroPosAppController() override;

    // Pairing while no usable device token is stored, else the PIN pad.
    Home home() const;
    // Once the first frame is drawn: the error reports' context and the
    // display's wake-lock as the current shift wants it.
    QCoro::Task<> afterFirstFrame();
    // Someone touched the screen.
    void recordActivity();

    // Weighs one version policy against the running version and asks for the
    // prompt it calls for; a mandatory one waits while the ticket has lines.
    QCoro::Task<> checkAppVersion(AppVersionManifest manifest);

    const InactivityMonitor& inactivity() const;

    // Whether staff are to be warned, on every screen, that the local data is damaged.
    bool showsDamageWarning() const;

signals:
    void optionalUpdateDue(const AppVersionManifest& manifest);
    void mandatoryUpdateDue(const AppVersionManifest& manifest);
    // The register was locked for inactivity: the PIN pad is to be the only screen.
    void locked();
    void damageWarningChanged(bool shown);

private:
    void _onAuthChanged();
    void _onCartChanged();
    void _onShiftChanged();
    void _followAutoLockSetting();
    void _presentPendingMandatory();
    void _handleLockTimeout();
    void _onDatabaseHealthChanged();

    Collaborators _deps;
    InactivityMonitor _inactivity;
    bool _hadSession;
    bool _cartWasEmpty;
    bool _hadActiveShift;
    bool _showsDamageWarning;
};
