/*
 * Holds the till's view of its current shift and runs the actions on it: opening, cash movements,
 * X report, handover and closing. Apart from the report, an action raises _operationCall, which
 * makes a status check already under way drop its result, and publishes a busy state. A refusal by
 * the back end ends the action, while a call without a verdict falls back to the local
 * repositories. Handover and closing first drain the outbox and queue behind whatever is left.
 * Public actions that set the busy flag are wrapped so that an exception clears it.
 */
#include "pos/providers/shift_notifier.h"

#include "core/api/api_exception.h"
#include "core/config/terminal_config_service.h"
#include "core/constants/outbox_actions.h"
#include "core/models/close_waste_payload.h"
#include "core/models/current_shift_response.h"
#include "core/state/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/repositories/shift_repository.h"
#include "pos/services/outbox_drain_plan.h"
#include "pos/services/outbox_sync_service.h"

#include <QDebug>

#include <exception>
#include <utility>

namespace {

const QString source = QStringLiteral("ShiftNotifier");
const QString verifyFailedMessage = QStringLiteral("Failed to verify shift status.");
const QString xReportFailedMessage = QStringLiteral("Failed to load X-Report.");
const QString invalidIncomingPinMessage = QStringLiteral("Invalid staff PIN for incoming cashier.");
const QString invalidManagerPinMessage = QStringLiteral("Invalid manager PIN.");
const QString defaultCashierName = QStringLiteral("Cashier");
// A cached shift with any status but this one counts as closed on this terminal.
const QString openShiftStatus = QStringLiteral("open");
// Used for offline openings alone, when neither the caller nor the configuration names a user. An
// online opening sends no user id in that case.
constexpr qint64 defaultUserId = 1;

// This terminal's work on its shifts: openings and the rows that end a shift.
QStringList shiftActions()
{
    // An unsent opening counts as much as an unsent close: either makes the back end's answer
    // about the current shift out of date.
    return QStringList{OutboxActions::shiftOpen} + OutboxDrainPlan::closingActionTypes();
}

void logLine(const QString& text)
{
    qDebug().noquote() << QStringLiteral("🧾 [ShiftNotifier]: ") + text;
}

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// A shift opened here whose opening still waits in the outbox: the back end
// cannot know it yet, so its "no current shift" does not close it.
bool isUnknownToBackEnd(const ShiftSummary& localShift)
{
    // A missing id reads as 0, so none, 0 and negative ids all count as unknown, while 12 counts
    // as known.
    return localShift.serverShiftId.value_or(0) < 1;
}

// How one back-end call of a till action ended.
template <typename T> struct Attempt {
    // After attempt() exactly one of value, refusal and failure is set. A default-built Attempt
    // has none of them, which getXReport uses for a call it never made.
    std::optional<T> value;
    // The back end's own no. Callers must not queue the work after it, since it would only be sent
    // to be refused again.
    std::optional<ApiException> refusal;
    // Set when the call failed without a verdict: the offline path follows.
    std::exception_ptr failure;
    std::optional<QString> failureMessage; // the ApiException's message, when it was one
};

// Turns the outcome of a call into data, so that callers can choose between refusal and offline
// path with plain conditions and may await on both.
template <typename T> QCoro::Task<Attempt<T>> attempt(QCoro::Task<T> call)
{
    Attempt<T> outcome;
    try {
        outcome.value = co_await std::move(call);
    } catch (const ApiException& error) {
        if (error.isVerdict()) {
            outcome.refusal = error;
        } else {
            outcome.failure = std::current_exception();
            outcome.failureMessage = error.message();
            logLine(QStringLiteral("back end gave no verdict: %1").arg(error.toString()));
        }
    } catch (const std::exception& error) {
        // failureMessage stays empty here: the text of such an error goes to the log, and the X
        // report shows its general message instead.
        outcome.failure = std::current_exception();
        logLine(QStringLiteral("back-end call failed: %1").arg(errorText(error)));
    }
    co_return outcome;
}

} // namespace

ShiftNotifier::ShiftNotifier(ShiftRepository& shifts, TerminalConfigService& config, LocalShiftRepository& localShifts,
                             OutboxRepository& outbox, LocalSettingsRepository& localSettings, const Clock& clock,
                             OrdersHubResolver ordersHub, TicketsResolver tickets, OutboxDrain drainOutbox,
                             QObject* parent)
    : Notifier<ShiftState>(ShiftState{}, parent)
    , _shifts(shifts)
    , _config(config)
    , _localShifts(localShifts)
    , _outbox(outbox)
    , _localSettings(localSettings)
    , _clock(clock)
    , _ordersHub(std::move(ordersHub))
    , _tickets(std::move(tickets))
    , _drainOutbox(std::move(drainOutbox))
{
    // The signal handler cannot await, so the reread runs detached. With this object as context,
    // the connection ends when the notifier is destroyed.
    connect(&_localShifts, &LocalShiftRepository::serverShiftIdReconciled, this,
            [this] { runDetached(_rereadNumberedShift(), source); });
}

// A local failure after the busy flag was set must not leave it set.
template <typename T> QCoro::Task<T> ShiftNotifier::_failingVisibly(QCoro::Task<T> operation)
{
    std::exception_ptr failure;
    QString message;
    try {
        co_return co_await std::move(operation);
    } catch (const ApiException& error) {
        failure = std::current_exception();
        message = error.message();
    } catch (const std::exception& error) {
        failure = std::current_exception();
        message = errorText(error);
    }
    // A refusal that an action has already shown and then thrown passes through here too: the same
    // message is published a second time, which changes nothing. The exception still reaches the
    // caller.
    _failWith(message);
    std::rethrow_exception(failure);
}

QCoro::Task<> ShiftNotifier::checkCurrentShift()
{
    // The number is taken before the check starts, so of two overlapping checks only the later one
    // publishes.
    co_await _runCheck(_beginOperation());
}

// An answer the back end computed while shift work of this terminal had not
// reached it is out of date, even when a pass sends that work before the
// answer is read: so the queue is read before the question, and the local
// shift after the answer, with the back-end id that pass wrote.
QCoro::Task<> ShiftNotifier::_runCheck(quint64 call)
{
    _setLoading();
    const bool wasShiftWorkUnsent = co_await _isUnsent(shiftActions());
    std::optional<CurrentShiftResponse> reply;
    QString failureMessage = verifyFailedMessage;
    try {
        // Without a reply the check goes on: the local shift can still answer. Only an
        // ApiException replaces the general message.
        reply = co_await whileAlive(this, _shifts.getCurrentShift());
    } catch (const ApiException& error) {
        failureMessage = error.message();
    } catch (const std::exception& error) {
        logLine(QStringLiteral("current shift not read: %1").arg(errorText(error)));
    }
    const bool isAnswerStale = reply && wasShiftWorkUnsent;
    const bool isAnswerCurrent = reply && !wasShiftWorkUnsent;
    bool isClosedHere = false;
    if (isAnswerCurrent && reply->shift) {
        const std::optional<ShiftSummary> cached =
            co_await whileAlive(this, _localShifts.cacheServerShift(*reply->shift));
        // The back end has not had this terminal's close (it was given up):
        // for this terminal the back end holds no shift of its own.
        isClosedHere = cached && cached->status != openShiftStatus;
    }
    // A stale or missing reply never counts as open at the back end, and neither does a shift this
    // terminal has closed itself.
    const bool isOpenAtBackEnd = isAnswerCurrent && reply->hasActiveShift && !isClosedHere;
    std::optional<ShiftSummary> localShift;
    if (!isOpenAtBackEnd) {
        localShift = co_await whileAlive(this, _localShifts.getActiveShift());
    }
    // A later operation has begun and owns the state, its busy flag included, so nothing is
    // published here.
    if (call != _operationCall) {
        co_return;
    }
    ShiftState next = state();
    next.isLoading = false;
    next.hasChecked = true;
    next.errorMessage.reset();
    // The local shift alone decides. With a close still queued, for example, the back end may
    // answer that a shift is open, but no local one is active, so none is shown.
    if (isAnswerStale) {
        next.hasActiveShift = localShift.has_value();
        next.activeShift = localShift;
    } else if (isOpenAtBackEnd) {
        next.hasActiveShift = true;
        // The back end may report an active shift without its record. The one held so far then
        // stays in place.
        if (reply->shift) {
            next.activeShift = reply->shift;
        }
    } else if (localShift && (!reply || isUnknownToBackEnd(*localShift))) {
        // Reached when the back end gave no answer, or said there is none while the local shift
        // has no back-end id yet.
        next.hasActiveShift = true;
        next.activeShift = localShift;
    } else if (reply) {
        // The back end's answer is current and the local shift, if there is one, already has its
        // id: the shift is over, even though a local row may still read as open.
        next.hasActiveShift = false;
        next.activeShift.reset();
    } else {
        // Neither side could tell. The shift fields keep their earlier values and only the message
        // is added.
        next.errorMessage = failureMessage;
    }
    setState(std::move(next));
}

// A failed read answers no: the back end's word stands, as before the outbox
// was asked.
QCoro::Task<bool> ShiftNotifier::_isUnsent(QStringList actionTypes)
{
    try {
        co_return co_await whileAlive(this, _outbox.hasUnsentRowsOf(std::move(actionTypes)));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("queued work not read: %1").arg(errorText(error)));
    }
    co_return false;
}

// Work a pass has in hand, or could not send, is still waiting.
QCoro::Task<bool> ShiftNotifier::_goesBehindQueuedWork(std::optional<qint64> shiftId)
{
    if (!shiftId) {
        // Without a back-end id no request can name the shift, so there is no point in draining
        // first. Callers rely on this: when the answer is no, shiftId holds a value and they
        // dereference it.
        co_return true;
    }
    // The drain comes before the question, so work that can be sent now no longer forces the
    // action offline.
    co_await whileAlive(this, _drainOutbox());
    co_return co_await _isUnsent(OutboxDrainPlan::sentActionTypes());
}

// The drain gave a shift opened here its back-end id. The held record names it
// by its row key, which the back end does not know: it is read again, unless
// an operation runs (that one publishes what it finds) or another shift is
// held by now.
QCoro::Task<> ShiftNotifier::_rereadNumberedShift()
{
    const std::optional<ShiftSummary>& held = state().activeShift;
    if (state().isLoading || !held || !held->localRowId) {
        co_return;
    }
    // Copied before the await: held refers into the state, which may be replaced while the row is
    // read.
    const std::optional<qint64> rowKey = held->localRowId;
    const quint64 call = _operationCall;
    std::optional<ShiftSummary> active = co_await whileAlive(this, _localShifts.getActiveShift());
    const std::optional<ShiftSummary>& stillHeld = state().activeShift;
    // The conditions are tested again after the read. The call number also catches an operation
    // that both began and ended meanwhile, when isLoading alone would look unchanged.
    if (call != _operationCall || state().isLoading || !active || active->localRowId != rowKey || !stillHeld
        || stillHeld->localRowId != rowKey) {
        co_return;
    }
    ShiftState next = state();
    next.activeShift = std::move(active);
    setState(std::move(next));
}

QCoro::Task<bool> ShiftNotifier::openShift(double openingFloat, std::optional<QString> notes,
                                           std::optional<qint64> userId, std::optional<QString> userName)
{
    co_return co_await _failingVisibly(_openShift(openingFloat, std::move(notes), userId, std::move(userName)));
}

QCoro::Task<bool> ShiftNotifier::_openShift(double openingFloat, std::optional<QString> notes,
                                            std::optional<qint64> userId, std::optional<QString> userName)
{
    _beginOperation();
    _setLoading();
    // One key serves the online call and the queued entry. If the back end took the opening but
    // its answer was lost, the repeat carries the same key.
    const QString key = _clientKey(QStringLiteral("shift_uuid_"));
    // The back end still holds the shift whose close waits here open: the
    // opening goes behind that close.
    const bool isCloseUnsent = co_await _isUnsent(OutboxDrainPlan::closingActionTypes());
    if (isCloseUnsent) {
        co_return co_await _openOffline(openingFloat, std::move(notes), userId, std::move(userName), key);
    }
    const std::optional<qint64> onlineUserId = userId ? userId : _config.staffId();
    // notes is passed as a copy because the offline path below still needs it.
    const Attempt<ShiftSummary> online =
        co_await whileAlive(this, attempt(_shifts.openShift(openingFloat, onlineUserId, notes, key)));
    if (online.refusal) {
        _failWith(online.refusal->message());
        co_return false;
    }
    // No verdict: the opening may or may not have arrived, so it is queued under the same key.
    if (!online.value) {
        co_return co_await _openOffline(openingFloat, std::move(notes), userId, std::move(userName), key);
    }
    co_await whileAlive(this, _localShifts.cacheServerShift(*online.value));
    _setOpenShift(*online.value);
    _refreshOrdersHub();
    co_return true;
}

QCoro::Task<bool> ShiftNotifier::_openOffline(double openingFloat, std::optional<QString> notes,
                                              std::optional<qint64> userId, std::optional<QString> userName,
                                              QString key)
{
    // The caller's user comes first, then the signed-in staff member, then the default: with no
    // userId and staff id 7 the shift is opened for 7, with neither for 1.
    const qint64 offlineUserId = userId.value_or(_config.staffId().value_or(defaultUserId));
    const QString offlineUserName = userName.value_or(_config.staffName().value_or(defaultCashierName));
    // Read once, so the local row and the queued payload carry the same opening time.
    const QString openedAt = _nowText();
    Json payload;
    payload["user_id"] = offlineUserId;
    payload["user_name"] = offlineUserName;
    payload["opening_float"] = openingFloat;
    payload["notes"] = notes;
    payload["opened_at"] = openedAt;
    OutboxEntry action{OutboxActions::shiftOpen, key, std::move(payload)};
    const ShiftSummary shift = co_await whileAlive(
        this,
        _localShifts.openShiftQueued(openedAt, key, offlineUserId, offlineUserName, openingFloat, std::move(action)));
    _setOpenShift(shift);
    _refreshOrdersHub();
    co_return true;
}

QCoro::Task<std::optional<CloseShiftResult>> ShiftNotifier::closeShift(CloseShiftPayload payload)
{
    co_return co_await _failingVisibly(_closeShift(std::move(payload)));
}

QCoro::Task<std::optional<CloseShiftResult>> ShiftNotifier::_closeShift(CloseShiftPayload payload)
{
    // With no shift held the close ends before it counts as an operation, leaving the state and
    // any running check untouched.
    if (!state().activeShift) {
        co_return std::nullopt;
    }
    // A copy, since the state may be replaced during the awaits below.
    const ShiftSummary active = *state().activeShift;
    _beginOperation();
    _setLoading();
    const QString key = _clientKey(QStringLiteral("shift_close_"));
    const std::optional<qint64> shiftId = co_await _backendShiftId(active);
    const bool isQueuedBehindWork = co_await _goesBehindQueuedWork(shiftId);
    if (isQueuedBehindWork) {
        co_return co_await _closeOffline(std::move(payload), key);
    }
    // payload is copied into the call, because the offline path needs it whole if no verdict
    // comes.
    const Attempt<CloseShiftResult> online =
        co_await whileAlive(this, attempt(_shifts.closeShift(*shiftId, payload, key)));
    if (online.refusal) {
        _failWith(online.refusal->message());
        // Unlike openShift, which answers false, a refused close also throws, so the caller gets
        // the exception itself.
        throw *online.refusal;
    }
    if (!online.value) {
        co_return co_await _closeOffline(std::move(payload), key);
    }
    // The back end answered without closing. The shift stays held and no error is set in the
    // state: the returned result tells the caller.
    if (!online.value->success) {
        ShiftState next = state();
        next.isLoading = false;
        setState(std::move(next));
        co_return online.value;
    }
    try {
        // The close has already taken effect at the back end, so a failure to record it here is
        // logged and the till still shows no shift.
        co_await whileAlive(this,
                            _localShifts.closeShiftLocally(_nowText(), payload.denominations, payload.countedCash));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("the back end closed the shift; its local copy stays open: %1").arg(errorText(error)));
    }
    _setNoShift();
    _refreshOrdersHub();
    co_return online.value;
}

QCoro::Task<CloseShiftResult> ShiftNotifier::_closeOffline(CloseShiftPayload payload, QString key)
{
    const QString closedAt = _nowText();
    Json request = payload.toJson();
    // The moment of closing travels with the entry, which may be sent much later. It is the same
    // text the local row gets.
    request["closed_at"] = closedAt;
    OutboxEntry action{OutboxActions::shiftClose, std::move(key), std::move(request)};
    const CloseShiftResult result = co_await whileAlive(
        this, _localShifts.closeShiftQueued(closedAt, payload.denominations, payload.countedCash, std::move(action)));
    // A local close that did not succeed leaves the shift held and shows its message. The caller
    // gets the result, not an exception.
    if (result.success) {
        _setNoShift();
        _refreshOrdersHub();
    } else {
        _failWith(result.message);
    }
    co_return result;
}

QCoro::Task<std::optional<CashDropResult>> ShiftNotifier::recordCashDrop(CashDropPayload payload)
{
    co_return co_await _failingVisibly(_recordCashDrop(std::move(payload)));
}

QCoro::Task<std::optional<CashDropResult>> ShiftNotifier::_recordCashDrop(CashDropPayload payload)
{
    if (!state().activeShift) {
        co_return std::nullopt;
    }
    const ShiftSummary active = *state().activeShift;
    _beginOperation();
    _setLoading();
    const QString key = _clientKey(QStringLiteral("cash_drop_"));
    const std::optional<qint64> shiftId = co_await _backendShiftId(active);
    std::optional<CashDropResult> result;
    // Unlike a close, a cash movement does not drain the outbox or wait behind queued work: a
    // back-end id is enough to send it directly.
    if (shiftId) {
        const Attempt<CashDropResult> online =
            co_await whileAlive(this, attempt(_shifts.recordCashDrop(*shiftId, payload, key)));
        if (online.refusal) {
            _failWith(online.refusal->message());
            throw *online.refusal;
        }
        result = online.value;
        // A movement the back end did not record leaves the drawer as it is.
        if (result && result->success) {
            co_await _applyCashDropToDrawer(payload);
        }
    }
    bool isRefusedLocally = false;
    // Empty when the shift has no back-end id or the call gave no verdict. An answer with success
    // false is a result, so it is not queued.
    if (!result) {
        OutboxEntry action{OutboxActions::cashDrop, key, payload.toJson()};
        result = co_await whileAlive(
            this, _localShifts.recordCashDropQueued(payload.type, payload.amount, std::move(action)));
        isRefusedLocally = !result->success;
    }
    // Rereads the shift with its new drawer figure and, unless a later operation has begun, ends
    // the busy state.
    co_await checkCurrentShift();
    if (isRefusedLocally) {
        // Set after the check, which would have cleared the message.
        _failWith(result->message);
    }
    co_return result;
}

QCoro::Task<> ShiftNotifier::_applyCashDropToDrawer(const CashDropPayload& payload)
{
    // drawerChange derives the change from the type of movement, so the amount is not applied to
    // the drawer as it stands.
    const double change = CashDropPayload::drawerChange(payload.type, payload.amount);
    try {
        // Failure is only logged: the back end has recorded the movement, and an exception here
        // would report it as not made.
        co_await whileAlive(this, _localShifts.updateShiftCashDrawer(change));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("drawer figure not updated: %1").arg(errorText(error)));
    }
}

QCoro::Task<std::optional<XReportData>> ShiftNotifier::getXReport(QString managerPin)
{
    // The report changes no shift, so it neither counts as an operation nor sets the busy flag.
    if (!state().activeShift) {
        co_return std::nullopt;
    }
    const ShiftSummary active = *state().activeShift;
    const std::optional<qint64> shiftId = co_await _backendShiftId(active);
    // Stays empty when the shift has no back-end id, which leads straight to the local report.
    Attempt<XReportData> online;
    if (shiftId) {
        online = co_await whileAlive(this, attempt(_shifts.getXReport(*shiftId, managerPin)));
    }
    if (online.value) {
        co_return online.value;
    }
    // A refusal, such as one over the PIN, must not be got round with the local report.
    if (online.refusal) {
        _showError(online.refusal->message());
        throw *online.refusal;
    }
    // The back end's failure is the one rethrown if the local report fails too. The local one
    // takes its place only when no call was made, so there is always an exception to rethrow.
    std::exception_ptr firstFailure = online.failure;
    try {
        co_return co_await whileAlive(this, _localShifts.getXReportLocally(active));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("local X report failed: %1").arg(errorText(error)));
        if (!firstFailure) {
            firstFailure = std::current_exception();
        }
    }
    _showError(online.failureMessage.value_or(xReportFailedMessage));
    std::rethrow_exception(firstFailure);
}

QCoro::Task<bool> ShiftNotifier::handoverShift(QString incomingPin, qint64 incomingStaffId, QString incomingStaffName)
{
    co_return co_await _failingVisibly(
        _handoverShift(std::move(incomingPin), incomingStaffId, std::move(incomingStaffName)));
}

QCoro::Task<bool> ShiftNotifier::_handoverShift(QString incomingPin, qint64 incomingStaffId, QString incomingStaffName)
{
    if (!state().activeShift) {
        co_return false;
    }
    const ShiftSummary departing = *state().activeShift;
    _beginOperation();
    _setLoading();
    const QString key = _clientKey(QStringLiteral("handover_"));
    const std::optional<qint64> shiftId = co_await _backendShiftId(departing);
    const bool isQueuedBehindWork = co_await _goesBehindQueuedWork(shiftId);
    // The row may have been queued by an earlier action; sending the handover ahead of it would
    // reach the back end out of order.
    if (isQueuedBehindWork) {
        co_return co_await _handoverOffline(std::move(incomingPin), incomingStaffId, std::move(incomingStaffName),
                                            departing, key);
    }
    const Attempt<ShiftSummary> online =
        co_await whileAlive(this, attempt(_shifts.handoverShift(*shiftId, incomingStaffId, incomingPin, key)));
    if (online.refusal) {
        _failWith(online.refusal->message());
        co_return false;
    }
    if (!online.value) {
        co_return co_await _handoverOffline(std::move(incomingPin), incomingStaffId, std::move(incomingStaffName),
                                            departing, key);
    }
    try {
        // Here the back end's new shift is passed and nothing is to be sent. The offline path
        // passes true and a key instead, with no shift.
        co_await whileAlive(this,
                            _localShifts.handoverShiftLocally(false, incomingStaffId, incomingStaffName, incomingPin,
                                                              _rowKeyOf(departing), online.value));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("the back end took the handover; it is not recorded here: %1").arg(errorText(error)));
    }
    _setOpenShift(*online.value);
    _refreshOrdersHub();
    co_return true;
}

QCoro::Task<bool> ShiftNotifier::_handoverOffline(QString incomingPin, qint64 incomingStaffId,
                                                  QString incomingStaffName, ShiftSummary departing, QString key)
{
    // No back end has judged the PIN on this path, so it is checked against the local settings
    // before anything is written.
    const bool isVerified = co_await whileAlive(this, _localSettings.verifyStaffPin(incomingStaffId, incomingPin));
    if (!isVerified) {
        _failWith(invalidIncomingPinMessage);
        co_return false;
    }
    const ShiftSummary incoming =
        co_await whileAlive(this,
                            _localShifts.handoverShiftLocally(true, incomingStaffId, incomingStaffName, incomingPin,
                                                              _rowKeyOf(departing), std::nullopt, key));
    _setOpenShift(incoming);
    _refreshOrdersHub();
    co_return true;
}

QCoro::Task<bool> ShiftNotifier::closeWaste(QString managerPin, QString reasonNote)
{
    co_return co_await _failingVisibly(_closeWaste(std::move(managerPin), std::move(reasonNote)));
}

QCoro::Task<bool> ShiftNotifier::_closeWaste(QString managerPin, QString reasonNote)
{
    if (!state().activeShift) {
        co_return false;
    }
    const ShiftSummary active = *state().activeShift;
    _beginOperation();
    _setLoading();
    const QString key = _clientKey(QStringLiteral("waste_"));
    const std::optional<qint64> shiftId = co_await _backendShiftId(active);
    // Becomes true for either of two reasons: work is still waiting ahead, or the direct call
    // below ends without a verdict.
    bool isQueued = co_await _goesBehindQueuedWork(shiftId);
    if (!isQueued) {
        // The note and PIN are copied, as both are used again for the local close.
        CloseWastePayload waste{reasonNote, managerPin};
        const Attempt<Json> online =
            co_await whileAlive(this, attempt(_shifts.closeWaste(*shiftId, std::move(waste), key)));
        if (online.refusal) {
            _failWith(online.refusal->message());
            throw *online.refusal;
        }
        isQueued = !online.value.has_value();
    }
    if (isQueued) {
        // Needed only on the queued path: online, the back end has already accepted the PIN. A
        // wrong one ends the action before anything is written.
        const std::optional<StaffUser> manager = co_await whileAlive(this, _localSettings.verifyManagerPin(managerPin));
        if (!manager) {
            _failWith(invalidManagerPinMessage);
            co_return false;
        }
    }
    // Runs on both paths, with isQueued telling the repository which one it was. The returned keys
    // name the orders whose tickets are then cleared from the cart.
    const QList<OrderKeys> writtenOff = co_await whileAlive(
        this, _localShifts.closeWasteLocally(isQueued, managerPin, reasonNote, _rowKeyOf(active), key));
    if (CartNotifier* tickets = _tickets()) {
        tickets->clearTicketsOf(writtenOff);
    }
    // The shift is closed here whatever the check below can learn: offline it
    // finds no open shift and would leave the closed one showing.
    _setNoShift();
    co_await checkCurrentShift();
    // Without an answer the check finds no local shift either and sets an error. The close itself
    // succeeded, so that message is removed.
    if (isQueued) {
        _setNoError();
    }
    _refreshOrdersHub();
    co_return true;
}

// The back end's id of the shift as its row reads now: the drain may have
// numbered it since the state was published. None while it has no such id.
QCoro::Task<std::optional<qint64>> ShiftNotifier::_backendShiftId(ShiftSummary shift)
{
    if (!shift.localRowId) {
        // Without a local row the record's own id is the back end's, provided it is at least 1.
        co_return shift.id >= 1 ? std::optional<qint64>(shift.id) : std::nullopt;
    }
    const std::optional<ShiftSummary> row = co_await whileAlive(this, _localShifts.getShiftById(*shift.localRowId));
    // A row that was found decides even when it has no id. The record passed in is used only when
    // the row is gone.
    const std::optional<qint64> serverId = row ? row->serverShiftId : shift.serverShiftId;
    co_return serverId.value_or(0) >= 1 ? serverId : std::nullopt;
}

qint64 ShiftNotifier::_rowKeyOf(const ShiftSummary& shift)
{
    // A record that came straight from the back end has no row key, so its id stands in.
    return shift.localRowId.value_or(shift.id);
}

quint64 ShiftNotifier::_beginOperation()
{
    // Actions ignore the returned number: raising the counter is enough to outdate a running
    // check.
    return ++_operationCall;
}

void ShiftNotifier::_setLoading()
{
    ShiftState next = state();
    next.isLoading = true;
    next.errorMessage.reset();
    setState(std::move(next));
}

void ShiftNotifier::_failWith(const QString& message)
{
    // The held shift is left alone: a failed action does not end it.
    ShiftState next = state();
    next.isLoading = false;
    next.errorMessage = message;
    setState(std::move(next));
}

void ShiftNotifier::_showError(const QString& message)
{
    // isLoading is not touched, because the report may fail while another action is still running.
    ShiftState next = state();
    next.errorMessage = message;
    setState(std::move(next));
}

void ShiftNotifier::_setNoError()
{
    ShiftState next = state();
    next.isLoading = false;
    next.errorMessage.reset();
    setState(std::move(next));
}

void ShiftNotifier::_setOpenShift(ShiftSummary shift)
{
    ShiftState next = state();
    next.isLoading = false;
    // An opened or handed-over shift is known for certain, so no separate check is needed first.
    next.hasChecked = true;
    next.hasActiveShift = true;
    next.activeShift = std::move(shift);
    next.errorMessage.reset();
    setState(std::move(next));
}

void ShiftNotifier::_setNoShift()
{
    // hasChecked keeps its value, unlike in _setOpenShift.
    ShiftState next = state();
    next.isLoading = false;
    next.hasActiveShift = false;
    next.activeShift.reset();
    next.errorMessage.reset();
    setState(std::move(next));
}

// Not awaited. Without a live hub there is nothing to reload: one built later
// loads afresh.
void ShiftNotifier::_refreshOrdersHub()
{
    if (OrdersNotifier* hub = _ordersHub()) {
        runDetached(hub->refreshOrders(), source);
    }
}

QString ShiftNotifier::_clientKey(const QString& prefix) const
{
    // At 5000 ms since the epoch the prefix "waste_" gives "waste_5000". Two keys with one prefix
    // made in the same millisecond would be equal.
    return prefix + QString::number(_clock.now().toMSecsSinceEpoch());
}

// The terminal writes its local time without a zone.
QString ShiftNotifier::_nowText() const
{
    return _clock.now().toLocalTime().toString(Qt::ISODateWithMs);
}

const Provider<ShiftNotifier> shiftProvider{
    "shiftProvider", [](ProviderContainer& container) {
        // The orders hub and the cart are looked up at each use, since either may be absent or
        // rebuilt later. The sync service is read only when a drain is asked for. The lambdas hold
        // the container by reference, so it must outlive the notifier.
        return std::make_unique<ShiftNotifier>(
            container.read(shiftRepositoryProvider), container.read(terminalConfigServiceProvider),
            container.read(localShiftRepositoryProvider), container.read(outboxRepositoryProvider),
            container.read(localSettingsRepositoryProvider), container.read(clockProvider),
            [&container] { return container.find(ordersProvider); },
            [&container] { return container.find(cartProvider); },
            [&container] { return container.read(outboxSyncServiceProvider).syncWhenOnline(); });
    }};
