/*
 * Runs the register's sign-in state: staff list, PIN pad, lockout, tenant login and station
 * switch. Each change copies state(), edits the copy and passes it to setState(); after an await
 * the copy is taken anew, so that changes made meanwhile survive. Staff loads read the local cache
 * first and the back end second, and a call number lets an overtaken load drop its result. A full
 * PIN goes to the back end, and to the cached PINs when no verdict comes back; both ways end in
 * _signIn() or _handleFailedAttempt().
 */
#include "pos/providers/auth_notifier.h"

#include "core/api/api_exception.h"
#include "core/config/terminal_config_service.h"
#include "core/services/telemetry_service.h"
#include "core/state/provider_container.h"
#include "core/storage/database_error.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/repositories/auth_repository.h"
#include "pos/repositories/local_settings_repository.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

namespace {

const QString source = QStringLiteral("AuthNotifier");
const QString offlineTokenPrefix = QStringLiteral("offline_token_");
const QString noStaffMessage = QStringLiteral("Please select a staff member.");
const QString offlineRefusalMessage = QStringLiteral("Invalid PIN (Offline Mode).");
const QString offlineFailureMessage = QStringLiteral("Authentication failed. Please verify server connection.");
const QString lockedMessage = QStringLiteral("Too many failed attempts. Terminal locked for 30s.");
const QString tenantLoginMessage = QStringLiteral("Tenant login failed. Check credentials.");
const QString switchFailedMessage = QStringLiteral("Failed to switch station.");

constexpr int staffPinLength = 4;
constexpr int managerPinLength = 6;

void logLine(const QString& text)
{
    qDebug().noquote() << QStringLiteral("🔐 [AuthNotifier]: ") + text;
}

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// The back end's verdict on a PIN: any answer but a server failure or a
// success that could not be read. Only without one may the cached PINs decide.
bool isPinVerdict(const ApiException& error)
{
    const std::optional<int> status = error.status();
    // A 401 or 422 is a verdict and its message reaches the user. A 503, a 200 whose body could
    // not be read, and an error without a status are not, so submitPin() goes on to the offline
    // check.
    return status.has_value() && *status < 500 && (*status < 200 || *status >= 300);
}

// A member still listed keeps the selection (the selected record itself),
// else the first listed member is selected.
std::optional<StaffUser> reselect(const std::optional<StaffUser>& selected, const QList<StaffUser>& staff)
{
    if (selected && staff.contains(*selected)) {
        return selected;
    }
    return staff.isEmpty() ? std::nullopt : std::optional<StaffUser>(staff.first());
}

// A bootstrap as the sign-in state keeps it. A "tax" entry that is not a map
// fails it as a whole.
struct LoadedBootstrap {
    QList<StaffUser> staff;
    std::shared_ptr<const Json> tax; // null when the bootstrap has none
    // applyBootstrap() hands this same document to the state, so the JSON is not copied again.
    std::shared_ptr<const Json> bootstrap;
};

LoadedBootstrap loadedBootstrap(Json bootstrap)
{
    LoadedBootstrap loaded;
    loaded.staff = JsonRead::readObjectList<StaffUser>(bootstrap, "staff", StaffUser::fromJson);
    if (const Json* tax = JsonRead::findObject(bootstrap, "tax")) {
        // Copied, because the pointer refers into the document that is moved away below.
        loaded.tax = std::make_shared<const Json>(*tax);
    }
    // Moved last, since staff and tax are read from the same document.
    loaded.bootstrap = std::make_shared<const Json>(std::move(bootstrap));
    return loaded;
}

// An absent "tax" map leaves the one in force.
void applyBootstrap(AuthState& state, const LoadedBootstrap& loaded, bool isLive)
{
    if (loaded.tax) {
        state.taxConfig = loaded.tax;
    }
    state.bootstrapData = loaded.bootstrap;
    state.isLiveBootstrap = isLive;
}

} // namespace

int AuthState::expectedPinLength() const
{
    // With nobody selected the staff length of 4 applies.
    return selectedStaff && selectedStaff->isManager() ? managerPinLength : staffPinLength;
}

AuthNotifier::AuthNotifier(AuthRepository& auth, LocalSettingsRepository& localSettings, TerminalConfigService& config,
                           const Clock& clock, QObject* parent)
    : Notifier<AuthState>(AuthState{}, parent)
    , _auth(auth)
    , _localSettings(localSettings)
    , _config(config)
    , _clock(clock)
    , _lockoutTimer(clock.makeTimer(std::chrono::seconds(1), TimerKind::repeating))
{
    connect(_lockoutTimer.get(), &ClockTimer::timeout, this, &AuthNotifier::_onLockoutTick);
    // Nobody awaits this first load; its outcome shows in the state, and loadStaff() logs a
    // failure.
    runDetached(loadStaff(), source);
}

AuthNotifier::~AuthNotifier() = default;

void AuthNotifier::dispose()
{
    // A tick after this point would still change the state.
    _lockoutTimer->stop();
}

// The quiet form of reloadStaff(), for callers that can go on with cached staff. Callers that need
// to know whether the live read failed use reloadStaff(), which passes the exception on.
QCoro::Task<> AuthNotifier::loadStaff()
{
    try {
        co_await reloadStaff();
    } catch (const std::exception& error) {
        logLine(QStringLiteral("live staff not loaded, the cached staff stays: %1").arg(errorText(error)));
    }
}

QCoro::Task<> AuthNotifier::reloadStaff()
{
    // Taken before the first await, so any load still waiting is overtaken from this moment.
    const quint64 call = _supersedeStaffLoads();
    // The cache comes first so that staff can be chosen before the back end answers, or without
    // it.
    co_await _applyCachedStaff(call);
    // An unpaired terminal has no tenant to ask: the request would only go to
    // the built-in host without a token.
    if (_config.hasTenant()) {
        co_await _applyLiveStaff(call);
    }
}

// Failures end in the log here, so that an unreadable cache does not keep reloadStaff() from
// trying the live data.
QCoro::Task<> AuthNotifier::_applyCachedStaff(quint64 call)
{
    try {
        const QList<StaffUser> staff = co_await whileAlive(this, _localSettings.getCachedStaff());
        std::optional<Json> bootstrap = co_await whileAlive(this, _localSettings.getCachedBootstrap());
        // Checked after both reads, because a newer load or a station switch may have begun during
        // either. An empty cached list leaves the state as it is, and a cached bootstrap is then
        // not applied either.
        if (!_isLatestStaffLoad(call) || staff.isEmpty()) {
            co_return;
        }
        AuthState next = state();
        next.availableStaff = staff;
        next.selectedStaff = reselect(next.selectedStaff, staff);
        if (bootstrap) {
            // If loadedBootstrap() throws, setState() is not reached, so the cached staff is not
            // applied without its bootstrap. The false marks the data as not live.
            applyBootstrap(next, loadedBootstrap(std::move(*bootstrap)), false);
        }
        setState(std::move(next));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("cached staff not read: %1").arg(errorText(error)));
    }
}

// A failed read passes on and keeps what the cache gave. The cache is written
// only by a load that is still the latest: an older station's bootstrap never
// replaces it.
QCoro::Task<> AuthNotifier::_applyLiveStaff(quint64 call)
{
    // The load clears the error it found; a PIN refused while it ran keeps its message.
    const std::optional<QString> errorAtStart = state().errorMessage;
    // The count is needed beside the message because two refusals can have the same text. If the
    // pad showed one refusal at the start and the same one comes again during the load, the
    // message is equal but the count has gone from 1 to 2, so the message stays.
    const int attemptsAtStart = state().failedAttempts;
    const LoadedBootstrap loaded = loadedBootstrap(co_await whileAlive(this, _auth.getBootstrap()));
    // An overtaken load stops before it changes the state or the cache.
    if (!_isLatestStaffLoad(call)) {
        co_return;
    }
    AuthState next = state();
    next.availableStaff = loaded.staff;
    // An empty live list is shown as empty but keeps the member selected so far; reselect() would
    // return none for it.
    if (!loaded.staff.isEmpty()) {
        next.selectedStaff = reselect(next.selectedStaff, loaded.staff);
    }
    applyBootstrap(next, loaded, true);
    if (next.errorMessage == errorAtStart && next.failedAttempts == attemptsAtStart) {
        next.errorMessage.reset();
    }
    setState(std::move(next));
    // The live data is already in the state, so a failed write costs just the cached copy and is
    // not passed on.
    try {
        co_await whileAlive(this, _localSettings.cacheBootstrap(*loaded.bootstrap, _config.tenantId()));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("live bootstrap not cached: %1").arg(errorText(error)));
    }
}

void AuthNotifier::selectStaff(StaffUser member)
{
    AuthState next = state();
    next.selectedStaff = std::move(member);
    // The digits were typed for the member selected before, and the expected length may now
    // differ, for example 4 instead of 6.
    next.enteredPin.clear();
    next.errorMessage.reset();
    setState(std::move(next));
}

void AuthNotifier::appendDigit(const QString& digit)
{
    // Digits beyond the expected length are ignored, as is typing during a lockout or a running
    // request.
    if (_isPadLocked() || state().enteredPin.size() >= state().expectedPinLength()) {
        return;
    }
    AuthState next = state();
    next.enteredPin += digit;
    next.errorMessage.reset();
    // Tested for equality, so digit has to be a single character: a longer string could step past
    // the length without submitting. For a manager the sixth digit makes the PIN complete.
    const bool isComplete = next.enteredPin.size() == next.expectedPinLength();
    // The state is set before the submit starts, because submitPin() reads the PIN from state().
    setState(std::move(next));
    if (isComplete) {
        runDetached(_submitCompletedPin(), source);
    }
}

// Drops the bool of submitPin() to give the plain task that runDetached() is handed elsewhere too;
// the outcome is read from the state.
QCoro::Task<> AuthNotifier::_submitCompletedPin()
{
    co_await submitPin();
}

void AuthNotifier::deleteDigit()
{
    if (_isPadLocked()) {
        return;
    }
    AuthState next = state();
    // With no digits left, the key dismisses the message. Otherwise it removes the last digit and
    // the message together, so "123" becomes "12".
    if (next.errorMessage && next.enteredPin.isEmpty()) {
        next.errorMessage.reset();
    } else if (!next.enteredPin.isEmpty()) {
        next.enteredPin.chop(1);
        next.errorMessage.reset();
    }
    setState(std::move(next));
}

// Works while the pad is locked too, unlike deleteDigit(). That is why submitPin() keeps its own
// copy of the PIN.
void AuthNotifier::clearPin()
{
    AuthState next = state();
    next.enteredPin.clear();
    next.errorMessage.reset();
    setState(std::move(next));
}

QCoro::Task<bool> AuthNotifier::submitPin()
{
    // A running request counts as locked, so a second submit returns false without sending
    // anything. An empty PIN is turned away without counting as a failed attempt.
    if (_isPadLocked() || state().enteredPin.isEmpty()) {
        co_return false;
    }
    const std::optional<qint64> staffId = _signingInStaffId();
    if (!staffId) {
        AuthState next = state();
        next.isLoading = false;
        next.errorMessage = noStaffMessage;
        setState(std::move(next));
        co_return false;
    }
    // The PIN as submitted: the pad may be cleared while the answer is awaited.
    const QString pin = state().enteredPin;
    AuthState loading = state();
    loading.isLoading = true;
    loading.errorMessage.reset();
    setState(std::move(loading));

    // The outcome is carried out of the try block in these two, because C++ does not allow
    // co_await inside a catch handler and the offline check has to be awaited. Session set means
    // signed in, refusal set means turned down, and neither means that no verdict came.
    std::optional<StaffSession> session;
    std::optional<QString> refusal;
    try {
        session = co_await whileAlive(this, _auth.loginPin(pin, *staffId));
    } catch (const ApiException& error) {
        if (isPinVerdict(error)) {
            refusal = error.message();
        } else {
            logLine(QStringLiteral("no verdict on the PIN (%1); checking the cached staff").arg(error.code()));
        }
    } catch (const std::exception& error) {
        logLine(QStringLiteral("PIN sign-in failed (%1); checking the cached staff").arg(errorText(error)));
    }
    if (session) {
        _signIn(std::move(*session));
        co_return true;
    }
    if (refusal) {
        _handleFailedAttempt(*refusal);
        co_return false;
    }
    // isLoading is still true here, so the pad stays locked until the offline check ends in
    // _signIn() or _handleFailedAttempt().
    co_return co_await _attemptOfflinePinLogin(*staffId, pin);
}

std::optional<qint64> AuthNotifier::_signingInStaffId() const
{
    if (state().selectedStaff) {
        return state().selectedStaff->id;
    }
    // With nobody selected, the first listed member signs in; none at all means there is no one to
    // check the PIN against.
    if (!state().availableStaff.isEmpty()) {
        return state().availableStaff.first().id;
    }
    return std::nullopt;
}

// The selected member, else the listed member with that id.
std::optional<StaffUser> AuthNotifier::_memberSigningIn(qint64 staffId) const
{
    if (state().selectedStaff) {
        return state().selectedStaff;
    }
    const QList<StaffUser>& listed = state().availableStaff;
    const auto found = std::find_if(listed.cbegin(), listed.cend(),
                                    [staffId](const StaffUser& member) { return member.id == staffId; });
    return found != listed.cend() ? std::optional<StaffUser>(*found) : std::nullopt;
}

QCoro::Task<bool> AuthNotifier::_attemptOfflinePinLogin(qint64 staffId, QString pin)
{
    std::optional<StaffSession> session;
    // Kept outside the try block so that a right PIN for which no session could be built gets
    // offlineFailureMessage instead of being called invalid.
    bool isVerified = false;
    try {
        isVerified = co_await whileAlive(this, _localSettings.verifyStaffPin(staffId, pin, _config.tenantId()));
        if (isVerified) {
            const std::optional<StaffUser> member = _memberSigningIn(staffId);
            if (!member) {
                throw std::runtime_error("the staff member is not listed");
            }
            // The token is made here from the prefix and the clock's milliseconds since the epoch,
            // not issued by the back end. An offline session therefore has no shift id and no
            // expiry.
            session = StaffSession{.token = offlineTokenPrefix + QString::number(_clock.now().toMSecsSinceEpoch()),
                                   .staff = *member,
                                   .activeShiftId = std::nullopt,
                                   .expiresAt = std::nullopt};
        }
    } catch (const std::exception& error) {
        logLine(QStringLiteral("offline PIN check failed: %1").arg(errorText(error)));
    }
    if (!session) {
        _handleFailedAttempt(isVerified ? offlineFailureMessage : offlineRefusalMessage);
        co_return false;
    }
    // The offline token is never stored: the service removes an earlier staff
    // token. Named first: GCC 12 destroys a braced temporary inside co_await twice.
    TerminalConfigService::StaffSessionValues stored{.token = session->token,
                                                     .staffId = session->staff.id,
                                                     .name = session->staff.name,
                                                     .role = session->staff.role};
    // Failing to store the session does not undo the sign-in: the PIN has been verified, and the
    // session lives in the state.
    try {
        co_await whileAlive(this, _config.saveStaffSession(std::move(stored)));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("offline session not stored: %1").arg(errorText(error)));
    }
    _signIn(std::move(*session));
    co_return true;
}

// The common end of the online and offline ways. It unlocks the pad and forgets earlier failures,
// so a later mistake starts counting from 1.
void AuthNotifier::_signIn(StaffSession session)
{
    AuthState next = state();
    next.isLoading = false;
    next.session = std::move(session);
    next.enteredPin.clear();
    next.failedAttempts = 0;
    next.errorMessage.reset();
    setState(std::move(next));
    // Detached, so that telemetry cannot delay or fail the sign-in.
    runDetached(TelemetryService::syncContext(_config), source);
}

void AuthNotifier::_handleFailedAttempt(const QString& message)
{
    AuthState next = state();
    next.isLoading = false;
    next.enteredPin.clear();
    next.failedAttempts += 1;
    // The attempt that reaches the limit shows the lockout message in place of its own reason. The
    // count is not reset here; that happens when the lockout ends.
    const bool locks = next.failedAttempts >= maxFailedAttempts;
    next.errorMessage = locks ? lockedMessage : message;
    if (locks) {
        next.lockoutSecondsRemaining = lockoutSeconds;
    }
    // The remaining seconds must be in the state before the timer starts, since each tick counts
    // down from there.
    setState(std::move(next));
    if (locks) {
        _startLockoutCountdown();
    }
}

void AuthNotifier::_startLockoutCountdown()
{
    // Stopped first, so that a timer still running begins afresh.
    _lockoutTimer->stop();
    _lockoutTimer->start();
}

void AuthNotifier::_onLockoutTick()
{
    AuthState next = state();
    // From 3 the ticks give 2 and 1, and the third tick ends the lockout, so the number of ticks
    // equals the seconds set. The seconds turn 0 in the same change that unlocks the pad.
    if (next.lockoutSecondsRemaining > 1) {
        next.lockoutSecondsRemaining -= 1;
        setState(std::move(next));
        return;
    }
    _lockoutTimer->stop();
    next.lockoutSecondsRemaining = 0;
    next.failedAttempts = 0;
    next.errorMessage.reset();
    setState(std::move(next));
}

bool AuthNotifier::_isPadLocked() const
{
    // isLoading is also set by loginTenant() and switchStation(), so the pad is blocked during
    // those as well as during a PIN check.
    return state().lockoutSecondsRemaining > 0 || state().isLoading;
}

QCoro::Task<bool> AuthNotifier::loginTenant(QString login, QString password, QString subdomain)
{
    AuthState loading = state();
    loading.isLoading = true;
    loading.errorMessage.reset();
    setState(std::move(loading));

    // Holds the message for the user, and its absence marks success. Back end and database errors
    // show their own text; other exceptions show a general message and leave their detail in the
    // log.
    std::optional<QString> failure;
    try {
        co_await whileAlive(this, _auth.loginTenant(std::move(login), std::move(password), std::move(subdomain)));
    } catch (const ApiException& error) {
        failure = error.message();
    } catch (const DatabaseError& error) {
        // The earlier restaurant's records could not be set aside.
        logLine(QStringLiteral("tenant sign-in failed: %1").arg(errorText(error)));
        failure = errorText(error);
    } catch (const std::exception& error) {
        logLine(QStringLiteral("tenant sign-in failed: %1").arg(errorText(error)));
        failure = tenantLoginMessage;
    }
    // The new tenant's staff is loaded while isLoading is still set. A failure there does not turn
    // the login into a failed one, because loadStaff() logs it.
    if (!failure) {
        co_await loadStaff();
    }
    AuthState done = state();
    done.isLoading = false;
    // On success this is empty and so also clears a message set meanwhile.
    done.errorMessage = failure;
    setState(std::move(done));
    co_return !failure.has_value();
}

QCoro::Task<> AuthNotifier::logoutTenant()
{
    co_await whileAlive(this, TelemetryService::clearUserContext());
    // The state is cleared after this await, so if the repository throws, session and staff stay
    // as they were.
    co_await whileAlive(this, _auth.logoutTenant());
    AuthState next = state();
    next.session.reset();
    next.enteredPin.clear();
    next.selectedStaff.reset();
    next.availableStaff.clear();
    next.errorMessage.reset();
    setState(std::move(next));
}

QCoro::Task<> AuthNotifier::logout()
{
    co_await whileAlive(this, TelemetryService::clearUserContext());
    co_await whileAlive(this, _auth.logout());
    AuthState next = state();
    // Selected member and staff list are kept, unlike in logoutTenant(), so the next PIN can be
    // typed straight away.
    next.session.reset();
    next.enteredPin.clear();
    next.errorMessage.reset();
    setState(std::move(next));
}

// Ends the session at once, without awaiting anything and without calling the repository, unlike
// logout().
void AuthNotifier::lockRegister()
{
    // A tick left running would later reset the failed attempts and message of a new sign-in try.
    _lockoutTimer->stop();
    runDetached(TelemetryService::clearUserContext(), source);
    AuthState next = state();
    next.session.reset();
    next.enteredPin.clear();
    next.failedAttempts = 0;
    next.lockoutSecondsRemaining = 0;
    next.errorMessage.reset();
    setState(std::move(next));
}

QCoro::Task<Json> AuthNotifier::switchStation(qint64 locationId, QString locationName, QString terminalName,
                                              qint64 terminalId)
{
    // Overtakes staff loads already under way before the first request goes out, so that an answer
    // for the earlier station cannot overwrite the new one.
    const quint64 call = _supersedeStaffLoads();
    AuthState loading = state();
    loading.isLoading = true;
    loading.errorMessage.reset();
    setState(std::move(loading));

    std::exception_ptr failure;
    std::optional<LoadedBootstrap> loaded;
    try {
        co_await whileAlive(
            this, _auth.switchStation(locationId, std::move(locationName), std::move(terminalName), terminalId));
        // Asked for with the new ids once the switch has succeeded. An exception from either call
        // leaves the staff and bootstrap in the state untouched.
        loaded = loadedBootstrap(co_await whileAlive(this, _auth.getBootstrap(locationId, terminalId)));
        if (_isLatestStaffLoad(call)) {
            AuthState next = state();
            next.isLoading = false;
            applyBootstrap(next, *loaded, true);
            next.availableStaff = loaded->staff;
            // The first member is taken without trying to keep the earlier selection, as
            // reselect() would; the PIN typed so far is dropped with it.
            next.selectedStaff =
                loaded->staff.isEmpty() ? std::nullopt : std::optional<StaffUser>(loaded->staff.first());
            next.enteredPin.clear();
            next.errorMessage.reset();
            setState(std::move(next));
            co_await whileAlive(this, _localSettings.cacheBootstrap(*loaded->bootstrap, _config.tenantId()));
        }
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        AuthState failed = state();
        failed.isLoading = false;
        failed.errorMessage = switchFailedMessage;
        setState(std::move(failed));
        // The caller gets the original exception as well as the message in the state. It is thrown
        // again after isLoading is cleared, so the pad is usable.
        std::rethrow_exception(failure);
    }
    // Without a failure, loaded has been set in the try block. The caller gets a copy of the
    // document, while the state keeps the shared one.
    co_return *loaded->bootstrap;
}

// Hands on the repository's task itself: the state does not change, and errors reach the caller.
QCoro::Task<QList<AvailableLocation>> AuthNotifier::getAvailableLocations()
{
    return _auth.getAvailableLocations();
}

quint64 AuthNotifier::_supersedeStaffLoads()
{
    // Each caller gets a number of its own. If a load holds 1 and a station switch then takes 2,
    // the load finds 1 unequal to 2 and drops its answer.
    return ++_staffLoadCall;
}

bool AuthNotifier::_isLatestStaffLoad(quint64 call) const
{
    return call == _staffLoadCall;
}

const Provider<AuthNotifier> authProvider{
    "authProvider", [](ProviderContainer& container) {
        // Creating the notifier also starts its first staff load. It is given references, so these
        // services must outlive it.
        return std::make_unique<AuthNotifier>(
            container.read(authRepositoryProvider), container.read(localSettingsRepositoryProvider),
            container.read(terminalConfigServiceProvider), container.read(clockProvider));
    }};
