#pragma once

#include "core/models/available_location.h"
#include "core/models/staff_session.h"
#include "core/models/staff_user.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AuthRepository;
class ClockTimer;
class Clock;
class LocalSettingsRepository;
class TerminalConfigService;

// Who is signed in at the register, and the PIN pad's entry.
struct AuthState {
    bool isLoading = false; // a sign-in, tenant sign-in or station switch runs
    std::optional<StaffSession> session;
    QString enteredPin;
    std::optional<StaffUser> selectedStaff;
    QList<StaffUser> availableStaff;
    std::optional<QString> errorMessage;
    int failedAttempts = 0;
    int lockoutSecondsRemaining = 0; // above 0: the pad is locked
    // The bootstrap's "tax" map and the whole bootstrap. Compared by pointer:
    // a reload with equal content is still a new bootstrap to its followers.
    std::shared_ptr<const Json> taxConfig;
    std::shared_ptr<const Json> bootstrapData;
    bool isLiveBootstrap = false; // from the back end in this run, not the cache

    // 6 for a selected manager, else 4; the member's own PIN length is not used.
    int expectedPinLength() const;

    bool operator==(const AuthState&) const = default;
};

// Holds the sign-in state: loads the staff list and bootstrap (cache first,
// then the back end), takes PIN digits, signs staff in online or, when the back
// end gives no verdict, against the cached PIN hashes, locks the pad for 30 s
// after the fifth failed attempt, signs out, locks, pairs and unpairs the
// terminal and switches it to another station.
//
// A refusal by the back end (any 4xx) is a failed attempt with its message and
// never consults the cached PINs; only no answer, a 5xx or an unreadable reply
// does. A session signed in offline never becomes the stored staff token.
//
// Staff loads and station switches are numbered: the outcome of one is dropped
// once a later one of either has started.
class AuthNotifier : public Notifier<AuthState> {
public:
    static constexpr int maxFailedAttempts = 5;
    static constexpr int lockoutSeconds = 30;

    // Every collaborator must outlive the notifier. Starts loadStaff.
    AuthNotifier(AuthRepository& auth, LocalSettingsRepository& localSettings, TerminalConfigService& config,
                 const Clock& clock, QObject* parent = nullptr);
    ~AuthNotifier() override;

    // Never fails. Asks the back end only once the terminal is paired.
    QCoro::Task<> loadStaff();
    // As loadStaff, but a failed read from the back end passes to the caller;
    // the cached staff and bootstrap stay in use.
    QCoro::Task<> reloadStaff();

    void selectStaff(StaffUser member);
    void appendDigit(const QString& digit);
    void deleteDigit();
    void clearPin();
    QCoro::Task<bool> submitPin();

    QCoro::Task<bool> loginTenant(QString login, QString password, QString subdomain);
    QCoro::Task<> logoutTenant();
    QCoro::Task<> logout();
    void lockRegister();
    // Yields the new station's bootstrap; fails after setting the error.
    QCoro::Task<Json> switchStation(qint64 locationId, QString locationName, QString terminalName, qint64 terminalId);
    QCoro::Task<QList<AvailableLocation>> getAvailableLocations();

    void dispose();

private:
    bool _isPadLocked() const;
    std::optional<qint64> _signingInStaffId() const;
    std::optional<StaffUser> _memberSigningIn(qint64 staffId) const;
    QCoro::Task<> _submitCompletedPin();
    QCoro::Task<> _applyCachedStaff(quint64 call);
    QCoro::Task<> _applyLiveStaff(quint64 call);
    QCoro::Task<bool> _attemptOfflinePinLogin(qint64 staffId, QString pin);
    void _signIn(StaffSession session);
    void _handleFailedAttempt(const QString& message);
    void _startLockoutCountdown();
    void _onLockoutTick();
    quint64 _supersedeStaffLoads();
    bool _isLatestStaffLoad(quint64 call) const;

    AuthRepository& _auth;
    LocalSettingsRepository& _localSettings;
    TerminalConfigService& _config;
    const Clock& _clock;
    std::unique_ptr<ClockTimer> _lockoutTimer;
    quint64 _staffLoadCall = 0;
};

extern const Provider<AuthNotifier> authProvider;
