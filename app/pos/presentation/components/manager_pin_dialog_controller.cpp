/*
 * Obtains a manager's approval for one requested action, either by a PIN typed here or by a remote
 * request that a manager answers elsewhere. A change copies state(), edits the copy and hands it
 * to setState(), so after an await the state is read afresh. The PIN path leads into
 * submitAuthorization(); the remote path goes through dispatchWhatsAppApproval(), which stores the
 * approval id and starts the countdown and poll timers. Both paths end in _close(), which emits
 * finished() once. _isClosed is checked again after an await, before an answer is acted on.
 */
#include "pos/presentation/components/manager_pin_dialog_controller.h"

#include "core/api/api_exception.h"
#include "core/platform/haptic_feedback.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/repositories/auth_repository.h"

#include <utility>

namespace {

const QString source = QStringLiteral("ManagerPinDialog");

QList<StaffUser> managersOf(const AuthState& session)
{
    QList<StaffUser> managers;
    for (const StaffUser& staff : session.availableStaff) {
        if (staff.isManager()) {
            managers.append(staff);
        }
    }
    return managers;
}

bool isOnline(const ConnectivityStatus& status)
{
    // Only a known offline status counts as offline. In any other phase isOnline is not consulted,
    // so the remote offer is not withheld while connectivity is still undetermined.
    return status.phase != ConnectivityStatus::Phase::known || status.isOnline;
}

QString errorText(const std::exception& error)
{
    if (const auto* api = dynamic_cast<const ApiException*>(&error)) {
        return api->message();
    }
    return QString::fromUtf8(error.what());
}

struct CanonicalRule {
    enum class Test { equals, contains };
    Test test;
    QStringList words;
    const char* canonical;
};

// Rows are tried from top to bottom and the first match wins, so the exact rows must stay above
// the substring rows. Placed below the "khata" row, "enable_khata" would come out as
// "khata_overlimit_override".
const CanonicalRule canonicalRules[] = {
    {CanonicalRule::Test::equals, {"void", "void_order"}, "void_order"},
    {CanonicalRule::Test::equals, {"void_item"}, "void_item"},
    {CanonicalRule::Test::equals, {"refund", "item_refund", "order_refund"}, "refund"},
    {CanonicalRule::Test::equals, {"force_close_shift"}, "force_close_shift"},
    {CanonicalRule::Test::equals, {"enable_khata"}, "enable_khata"},
    {CanonicalRule::Test::contains, {"khata", "overlimit"}, "khata_overlimit_override"},
    {CanonicalRule::Test::contains, {"expense", "cash_drop", "drop"}, "expense_payout"},
};

bool matches(const CanonicalRule& rule, const QString& type)
{
    for (const QString& word : rule.words) {
        if (rule.test == CanonicalRule::Test::equals ? type == word : type.contains(word)) {
            return true;
        }
    }
    return false;
}

bool isDigitText(const QString& text)
{
    // Only ASCII digits pass; QChar::isDigit() would also admit digits of other scripts. A key
    // without text has size 0 and fails before at(0) is read.
    return text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
}

// Not awaited by the dialog: its answer changes nothing on screen.
QCoro::Task<> withdrawApproval(AuthRepository& auth, qint64 approvalId)
{
    co_await auth.cancelApproval(approvalId);
}

} // namespace

bool ManagerPinDialogState::isRemoteApprovalOffered() const
{
    return isRemoteApprovalEnabled && isOnline && !managers.isEmpty();
}

bool ManagerPinDialogState::showsOfflineNote() const
{
    // Being offline already rules out the offer, so the note shows whenever isOnline is false,
    // even with remote approval switched off in the settings.
    return !isRemoteApprovalOffered() && !isOnline;
}

ManagerPinDialogController::ManagerPinDialogController(Request request, AuthRepository& auth,
                                                       const AuthNotifier& session, const PosSettingsNotifier& settings,
                                                       const ConnectivityStatusNotifier& connectivity,
                                                       const Clock& clock, QObject* parent)
    : Notifier<ManagerPinDialogState>(ManagerPinDialogState{}, parent)
    , _request(std::move(request))
    , _auth(auth)
    , _session(session)
    , _settings(settings)
    , _connectivity(connectivity)
    , _countdownTimer(clock.makeTimer(std::chrono::milliseconds(countdownIntervalMs), TimerKind::repeating))
    , _pollTimer(clock.makeTimer(std::chrono::milliseconds(pollIntervalMs), TimerKind::repeating))
{
    // Neither timer runs yet; _startRemotePolling() starts both once the server has returned an
    // approval id.
    connect(_countdownTimer.get(), &ClockTimer::timeout, this, &ManagerPinDialogController::countdownTick);
    connect(_pollTimer.get(), &ClockTimer::timeout, this, [this] { runDetached(pollTick(), source); });
    connect(&_session, &NotifierBase::changed, this, &ManagerPinDialogController::_followCollaborators);
    connect(&_settings, &NotifierBase::changed, this, &ManagerPinDialogController::_followCollaborators);
    connect(&_connectivity, &NotifierBase::changed, this, &ManagerPinDialogController::_followCollaborators);
    // The signals report later changes only, so the first values are fetched here. Otherwise
    // managers would stay empty, and nothing remote would be offered, until a collaborator
    // changed.
    _followCollaborators();
}

// A request still open on the server is left alone: only "Cancel & Use PIN"
// withdraws it.
ManagerPinDialogController::~ManagerPinDialogController() = default;

// Trims and lower-cases before matching: " Void " becomes "void" and yields "void_order". A type
// that no row matches, an empty one included, yields "discount".
QString ManagerPinDialogController::canonicalActionType(const QString& actionType)
{
    const QString type = actionType.trimmed().toLower();
    for (const CanonicalRule& rule : canonicalRules) {
        if (matches(rule, type)) {
            return QString::fromLatin1(rule.canonical);
        }
    }
    return QStringLiteral("discount");
}

ManagerPinKeyEffect ManagerPinDialogController::keyEffect(ManagerPinViewMode mode, int key, const QString& text)
{
    // Escape is looked at first because it is the one key that the waiting view acts on.
    if (key == Qt::Key_Escape) {
        switch (mode) {
        case ManagerPinViewMode::waitingRemoteApproval:
            return ManagerPinKeyEffect::cancelRemoteApproval;
        case ManagerPinViewMode::selectManager:
            return ManagerPinKeyEffect::backToPinEntry;
        case ManagerPinViewMode::pinEntry:
            return ManagerPinKeyEffect::close;
        }
    }
    if (mode == ManagerPinViewMode::waitingRemoteApproval) {
        return ManagerPinKeyEffect::ignored;
    }
    // From here the PIN view and the manager list share the same rows. In the list, onDigit() and
    // onBackspace() drop the key themselves, as they act only in pinEntry.
    if (key == Qt::Key_Backspace) {
        return ManagerPinKeyEffect::backspace;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        return ManagerPinKeyEffect::submit;
    }
    return isDigitText(text) ? ManagerPinKeyEffect::digit : ManagerPinKeyEffect::ignored;
}

void ManagerPinDialogController::onDigit(const QString& digit)
{
    const ManagerPinDialogState& current = state();
    // The length test comes before the append, so enteredPin never grows past maxPinLength. The
    // isSubmitting test keeps the PIN fixed while it is being checked.
    if (_isClosed || current.isSubmitting || current.enteredPin.size() >= maxPinLength
        || current.viewMode != ManagerPinViewMode::pinEntry || !isDigitText(digit)) {
        return;
    }
    ManagerPinDialogState next = current;
    next.enteredPin += digit;
    next.errorMessage.reset();
    setState(next);
    // The sixth digit submits by itself; a shorter PIN waits for the submit key or a direct call
    // of submitAuthorization().
    if (next.enteredPin.size() == maxPinLength) {
        runDetached(submitAuthorization(), source);
    }
}

void ManagerPinDialogController::onBackspace()
{
    const ManagerPinDialogState& current = state();
    if (_isClosed || current.isSubmitting || current.enteredPin.isEmpty()
        || current.viewMode != ManagerPinViewMode::pinEntry) {
        return;
    }
    ManagerPinDialogState next = current;
    next.enteredPin.chop(1);
    next.errorMessage.reset();
    setState(next);
}

// Success closes the dialog, a check that comes back without success shows invalidPinText, and an
// exception shows the API's message or the general text. The last two go through _refuse(), which
// allows another attempt.
QCoro::Task<> ManagerPinDialogController::submitAuthorization()
{
    // The isSubmitting test stops a second check, for instance when Enter follows right after the
    // sixth digit.
    if (_isClosed || state().enteredPin.isEmpty() || state().isSubmitting) {
        co_return;
    }
    const QString pin = state().enteredPin;
    ManagerPinDialogState submitting = state();
    submitting.isSubmitting = true;
    submitting.errorMessage.reset();
    setState(submitting);

    std::optional<ManagerAuthorizationResult> check;
    QString failure = authorisationFailedText;
    try {
        check = co_await whileAlive(this, _auth.authorizeManagerPin(pin, _request.actionType));
    } catch (const ApiException& error) {
        failure = error.message();
    } catch (const std::exception&) {
        failure = authorisationFailedText;
    }
    // cancel() may have closed the dialog during the await. finished() has then already gone out
    // with false, so a late success must not vibrate or report.
    if (_isClosed) {
        co_return;
    }
    if (check.has_value() && check->success) {
        HapticFeedback::perform(HapticKind::heavyImpact);
        _close(_approvedByPin(*check, pin));
        co_return;
    }
    _refuse(check.has_value() ? invalidPinText : failure);
}

bool ManagerPinDialogController::handleKey(int key, const QString& text, bool isAutoRepeat)
{
    if (isAutoRepeat || _isClosed) {
        return false;
    }
    switch (keyEffect(state().viewMode, key, text)) {
    case ManagerPinKeyEffect::ignored:
        return false;
    case ManagerPinKeyEffect::cancelRemoteApproval:
        cancelRemoteApproval();
        break;
    case ManagerPinKeyEffect::backToPinEntry:
        backToPinEntry();
        break;
    case ManagerPinKeyEffect::close:
        cancel();
        break;
    case ManagerPinKeyEffect::backspace:
        onBackspace();
        break;
    case ManagerPinKeyEffect::submit:
        runDetached(submitAuthorization(), source);
        break;
    case ManagerPinKeyEffect::digit:
        onDigit(text);
        break;
    }
    // True means the key was taken, even if its handler dropped it, as with a digit typed while a
    // check is running.
    return true;
}

// A PIN check or poll still under way is not stopped, but its answer is dropped because _isClosed
// is set.
void ManagerPinDialogController::cancel()
{
    _close(false);
}

void ManagerPinDialogController::onWhatsAppApprovalPressed()
{
    const ManagerPinDialogState& current = state();
    if (_isClosed || current.managers.isEmpty() || current.isDispatching) {
        return;
    }
    if (current.managers.size() == 1) {
        runDetached(dispatchWhatsAppApproval(current.managers.first()), source);
        return;
    }
    ManagerPinDialogState next = current;
    next.viewMode = ManagerPinViewMode::selectManager;
    next.errorMessage.reset();
    setState(next);
}

// The manager is taken by value because the caller passes an element of state().managers, and
// setState() can replace that list while the coroutine still needs the manager.
QCoro::Task<> ManagerPinDialogController::dispatchWhatsAppApproval(StaffUser manager)
{
    if (_isClosed || state().isDispatching) {
        co_return;
    }
    ManagerPinDialogState dispatching = state();
    dispatching.isDispatching = true;
    dispatching.chosenSupervisor = manager;
    dispatching.errorMessage.reset();
    setState(dispatching);

    std::optional<qint64> approvalId;
    int expirySeconds = defaultExpirySeconds;
    std::optional<QString> failure;
    try {
        const Json answer = co_await whileAlive(
            this,
            _auth.createRemoteApproval(_request.description, canonicalActionType(_request.actionType),
                                       _request.description, manager.id, _request.impactAmount));
        // The fields are read inside the try, so an exception from reading them is reported like a
        // failed call.
        approvalId = JsonRead::readOptionalWholeNumber(answer, "approval_id");
        expirySeconds = static_cast<int>(JsonRead::readWholeNumber(answer, "expires_in_seconds", defaultExpirySeconds));
    } catch (const std::exception& error) {
        failure = QStringLiteral("WhatsApp dispatch failed: %1").arg(errorText(error));
    }
    if (_isClosed) {
        co_return;
    }
    // _followCollaborators() may have updated the managers or the online flag during the await;
    // writing back the earlier copy would undo that.
    ManagerPinDialogState next = state();
    next.isDispatching = false;
    // On failure the view stays as it is, so the error appears where the request was made and it
    // can be sent again.
    if (failure.has_value() || !approvalId.has_value()) {
        next.errorMessage = failure.value_or(noApprovalIdText);
        setState(next);
        co_return;
    }
    // The id must be in the state before polling starts, since pollTick() returns at once without
    // it.
    next.approvalId = approvalId;
    next.secondsRemaining = expirySeconds;
    next.viewMode = ManagerPinViewMode::waitingRemoteApproval;
    setState(next);
    _startRemotePolling();
}

void ManagerPinDialogController::backToPinEntry()
{
    // A request being sent will switch to the waiting view when it succeeds, so going back is
    // refused until then.
    if (state().isDispatching) {
        return;
    }
    ManagerPinDialogState next = state();
    next.viewMode = ManagerPinViewMode::pinEntry;
    next.errorMessage.reset();
    setState(next);
}

void ManagerPinDialogController::cancelRemoteApproval()
{
    // The id has to be read before it is reset below. The withdrawal runs detached, so the PIN
    // view returns without waiting for the server.
    if (const std::optional<qint64> approvalId = state().approvalId) {
        runDetached(withdrawApproval(_auth, *approvalId), source);
    }
    _cancelTimers();
    ManagerPinDialogState next = state();
    next.viewMode = ManagerPinViewMode::pinEntry;
    // With the id gone, a poll still awaiting its answer fails the id comparison in pollTick() and
    // cannot close the dialog.
    next.approvalId.reset();
    next.errorMessage.reset();
    setState(next);
}

void ManagerPinDialogController::countdownTick()
{
    if (_isClosed) {
        _countdownTimer->stop();
        return;
    }
    ManagerPinDialogState next = state();
    // Zero stays for one full interval before the time-out: from 2 the ticks give 1, then 0, and
    // the third ends the wait. A start of 120 therefore ends on tick 121.
    if (next.secondsRemaining < 1) {
        _cancelTimers();
        // _cancelTimers() has just changed the state; the copy taken above could put
        // isPollInFlight back to true.
        next = state();
        next.viewMode = ManagerPinViewMode::pinEntry;
        next.errorMessage = timedOutText;
        setState(next);
        return;
    }
    next.secondsRemaining -= 1;
    setState(next);
}

QCoro::Task<> ManagerPinDialogController::pollTick()
{
    // Ticks do not start overlapping polls: if the request sent at 1.5 s is answered at 5.5 s, the
    // ticks at 3 and 4.5 s return here and the next request leaves at 6 s.
    if (_isClosed || state().isPollInFlight || !state().approvalId.has_value()) {
        co_return;
    }
    const qint64 approvalId = *state().approvalId;
    ManagerPinDialogState polling = state();
    polling.isPollInFlight = true;
    setState(polling);

    std::optional<Json> answer;
    try {
        answer = co_await whileAlive(this, _auth.getApprovalStatus(approvalId));
    } catch (const std::exception&) {
        // A failed poll is not shown; the next tick asks again.
    }
    // The flag is cleared before the answer is judged, so a failed poll does not block the next
    // tick.
    ManagerPinDialogState next = state();
    next.isPollInFlight = false;
    setState(next);
    // The request may have been withdrawn, or replaced by a newer one, while this poll was
    // waiting; an answer for another id is dropped.
    if (_isClosed || !answer.has_value() || state().approvalId != approvalId) {
        co_return;
    }
    QString status;
    std::optional<qint64> managerId;
    std::optional<QString> managerName;
    try {
        // A missing status counts as pending, so polling goes on. Lower-casing lets "APPROVED"
        // match as well.
        status = JsonRead::readString(*answer, "status", QStringLiteral("pending")).toLower();
        managerId = JsonRead::readOptionalWholeNumber(*answer, "manager_id");
        managerName = JsonRead::readOptionalString(*answer, "manager_name");
    } catch (const std::exception&) {
        co_return; // an unreadable answer counts as no answer
    }
    if (status == QLatin1String("approved")) {
        _cancelTimers();
        HapticFeedback::perform(HapticKind::heavyImpact);
        _close(_approvedRemotely(approvalId, managerId, managerName));
        co_return;
    }
    const bool isDeclined = status == QLatin1String("rejected");
    // Any other word, "pending" included, leaves both timers running.
    if (!isDeclined && status != QLatin1String("expired") && status != QLatin1String("cancelled")) {
        co_return;
    }
    _cancelTimers();
    if (isDeclined) {
        HapticFeedback::perform(HapticKind::vibrate);
    }
    ManagerPinDialogState ended = state();
    ended.viewMode = ManagerPinViewMode::pinEntry;
    ended.errorMessage = isDeclined ? declinedText : expiredText;
    setState(ended);
}

void ManagerPinDialogController::_startRemotePolling()
{
    // This also clears isPollInFlight, so a flag left by an earlier request cannot make the first
    // poll return at once.
    _cancelTimers();
    _countdownTimer->start();
    _pollTimer->start();
}

// Changes the state as well as the timers, so a caller holding an older copy of the state must
// take a new one afterwards.
void ManagerPinDialogController::_cancelTimers()
{
    _countdownTimer->stop();
    _pollTimer->stop();
    ManagerPinDialogState next = state();
    next.isPollInFlight = false;
    setState(next);
}

void ManagerPinDialogController::_close(ManagerPinCompletion completion)
{
    if (_isClosed) {
        return;
    }
    // Set before the signal goes out, so a slot that calls back into cancel() or handleKey() finds
    // the dialog closed and finished() is not emitted twice.
    _isClosed = true;
    _countdownTimer->stop();
    _pollTimer->stop();
    emit finished(completion);
}

void ManagerPinDialogController::_refuse(QString message)
{
    HapticFeedback::perform(HapticKind::vibrate);
    ManagerPinDialogState next = state();
    // The next digit then starts a new PIN, and clearing isSubmitting lets onDigit() accept it.
    next.enteredPin.clear();
    next.isSubmitting = false;
    next.errorMessage = std::move(message);
    setState(next);
}

// Rereads all three collaborators whichever one changed; the fields of the PIN and approval steps
// are carried over from the current state.
void ManagerPinDialogController::_followCollaborators()
{
    ManagerPinDialogState next = state();
    next.managers = managersOf(_session.state());
    next.isOnline = isOnline(_connectivity.state());
    next.isRemoteApprovalEnabled = _settings.state().enablePosManagerApproval;
    setState(next);
}

ManagerPinCompletion ManagerPinDialogController::_approvedByPin(const ManagerAuthorizationResult& check,
                                                                const QString& pin) const
{
    if (_request.returnPin) {
        return pin;
    }
    ManagerAuthorizationResult result;
    result.success = true;
    result.managerId = check.managerId;
    result.managerName = check.managerName;
    // The action type as the caller gave it, not the canonical name that the remote request
    // carries.
    result.reasonCode = _request.actionType;
    result.pin = pin;
    return result;
}

ManagerPinCompletion ManagerPinDialogController::_approvedRemotely(qint64 approvalId, std::optional<qint64> managerId,
                                                                   std::optional<QString> managerName) const
{
    if (_request.returnPin) {
        // Takes the place of a typed PIN for callers that expect a string: approval 42 gives
        // "REMOTE_42".
        return QStringLiteral("REMOTE_%1").arg(approvalId);
    }
    ManagerAuthorizationResult result;
    result.success = true;
    result.managerId = managerId;
    result.managerName = managerName;
    // The name in the answer wins. The chosen supervisor fills in only a missing name; a missing
    // managerId stays empty.
    if (!result.managerName.has_value() && state().chosenSupervisor.has_value()) {
        result.managerName = state().chosenSupervisor->name;
    }
    result.reasonCode = _request.actionType;
    result.approvalId = approvalId;
    return result;
}
