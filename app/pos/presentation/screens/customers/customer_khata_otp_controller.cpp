/*
 * Asks a customer to approve a charge on their account and waits for the answer. A request that
 * yields an approval id starts two timers: one counts the remaining seconds down, the other polls
 * the status. A final status, the timeout, a cancel or a supervisor's PIN ends the wait. Ending
 * with a message keeps the dialog open, so that an override is still possible, while closing
 * stores a result and emits it. Answers can arrive after the state has moved on, so the phase or
 * the poll timer is checked after each wait.
 */
#include "pos/presentation/screens/customers/customer_khata_otp_controller.h"

#include "core/platform/haptic_feedback.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"
#include "pos/presentation/components/failure_text.h"
#include "pos/repositories/auth_repository.h"
#include "pos/repositories/customer_repository.h"
#include "pos/services/manager_authoriser.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

const QString source = QStringLiteral("CustomerKhataOtp");
// Used when the reply names no timeout of its own.
constexpr int defaultTimeoutSeconds = 60;

// Expects lower case, which _poll provides. Any other status, such as "pending", means that asking
// goes on.
bool isFinal(const QString& status)
{
    static const QStringList finalStatuses{QStringLiteral("approved"), QStringLiteral("rejected"),
                                           QStringLiteral("expired"), QStringLiteral("cancelled")};
    return finalStatuses.contains(status);
}

// Takes the repository and the id instead of the controller, so it can finish after the controller
// is gone.
QCoro::Task<> withdraw(AuthRepository& auth, qint64 approvalId)
{
    auto cancelling = auth.cancelApproval(approvalId);
    co_await std::move(cancelling);
}

} // namespace

// Both timers repeat until stopped; they are started once an approval id has arrived.
CustomerKhataOtpController::CustomerKhataOtpController(CustomerKhataOtpRequest request, CustomerRepository& customers,
                                                       AuthRepository& auth, ManagerAuthoriser& manager,
                                                       const Clock& clock, QObject* parent)
    : Notifier<CustomerKhataOtpState>(CustomerKhataOtpState{}, parent)
    , _request(std::move(request))
    , _customers(customers)
    , _auth(auth)
    , _manager(manager)
    , _countdown(clock.makeTimer(countdownTick, TimerKind::repeating))
    , _pollTimer(clock.makeTimer(pollInterval, TimerKind::repeating))
{
    connect(_countdown.get(), &ClockTimer::timeout, this, &CustomerKhataOtpController::_onCountdownTick);
    connect(_pollTimer.get(), &ClockTimer::timeout, this, &CustomerKhataOtpController::_onPollTick);
}

CustomerKhataOtpController::~CustomerKhataOtpController() = default;

void CustomerKhataOtpController::_update(const std::function<void(CustomerKhataOtpState&)>& change)
{
    CustomerKhataOtpState next = state();
    change(next);
    setState(std::move(next));
}

// Blanks go first, then the first four and last three characters stay: "0123 456 7890" becomes
// "0123 •••• 890". The four bullets are fixed and do not show the length. Fewer than 8 characters
// come back without the bullets.
QString CustomerKhataOtpController::maskPhone(const QString& phone)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString digits = phone;
    digits.remove(blanks);
    if (digits.size() < 8) {
        return digits;
    }
    return digits.left(4) + QStringLiteral(" \u2022\u2022\u2022\u2022 ") + digits.right(3);
}

double CustomerKhataOtpController::newBalance() const
{
    return _request.currentBalance + _request.chargeAmount;
}

// Never below zero: with a limit of 5000 and a balance of 4200, a charge of 500 leaves 300, and a
// charge of 1000 leaves 0 instead of -200.
double CustomerKhataOtpController::availableAfter() const
{
    return std::max(0.0, _request.creditLimit - newBalance());
}

// Leads from sending to waiting, or to ended with a message if the request fails or brings no
// approval id.
QCoro::Task<> CustomerKhataOtpController::dispatchRequest()
{
    _update([](CustomerKhataOtpState& next) {
        next.phase = KhataOtpPhase::sending;
        next.message.reset();
    });
    Json reply;
    try {
        auto requesting =
            whileAlive(this, _customers.requestKhataChargeApproval(_request.customerId, _request.chargeAmount));
        reply = co_await std::move(requesting);
    } catch (const std::exception& error) {
        // If the dialog was closed during the wait, a late failure must not bring it back to
        // ended.
        if (state().phase == KhataOtpPhase::sending) {
            _end(QStringLiteral("Failed to dispatch WhatsApp request: ") + FailureText::of(error));
        }
        co_return;
    }
    // A cancel while the request was on its way closed the dialog: its answer changes nothing.
    if (state().phase != KhataOtpPhase::sending) {
        co_return;
    }
    const std::optional<qint64> approvalId = JsonRead::readOptionalWholeNumber(reply, "approval_id");
    // Without an id there is nothing to poll or withdraw, so the attempt ends here, with the back
    // end's own message if it sent one.
    if (!approvalId) {
        const QString message = JsonRead::readString(reply, "message");
        _end(message.isEmpty() ? QStringLiteral("Could not initiate customer authorization.") : message);
        co_return;
    }
    const auto timeout = static_cast<int>(JsonRead::readWholeNumber(reply, "timeout", defaultTimeoutSeconds));
    // The id is stored before polling starts, because a poll tick without one does nothing.
    _update([&](CustomerKhataOtpState& next) {
        next.phase = KhataOtpPhase::waiting;
        next.approvalId = approvalId;
        next.remainingSeconds = timeout;
    });
    _startPolling();
}

void CustomerKhataOtpController::cancel()
{
    if (state().phase == KhataOtpPhase::closed) {
        return;
    }
    if (const std::optional<qint64> approvalId = state().approvalId) {
        // Not awaited: the cashier leaves at once, whatever the back end says.
        runDetached(withdraw(_auth, *approvalId), source);
    }
    // The default result goes out. While the request is still being sent there is no id yet, so
    // closing is all that happens.
    _close(CustomerKhataOtpResult{});
}

// The timers keep running while the manager dialog is open. A final status that arrives meanwhile
// is held back by _poll and dealt with here afterwards.
QCoro::Task<> CustomerKhataOtpController::supervisorOverride()
{
    // One manager dialog at a time, and none once the result is out.
    if (_isManagerOpen || state().phase == KhataOtpPhase::closed) {
        co_return;
    }
    _isManagerOpen = true;
    std::optional<QString> pin;
    try {
        auto asking =
            whileAlive(this,
                       _manager.pinFor(QStringLiteral("Supervisor Override: Khata charge for ") + _request.customerName,
                                       overrideAction, _request.chargeAmount));
        pin = co_await std::move(asking);
    } catch (const OwnerGone&) {
        // The controller is gone, so not even the flag may be reset.
        throw;
    } catch (...) {
        _isManagerOpen = false;
        throw;
    }
    _isManagerOpen = false;
    // Only closed rules the PIN out: after a timeout or a refusal the phase is ended, and an
    // override still counts.
    if (pin && state().phase != KhataOtpPhase::closed) {
        _close(CustomerKhataOtpResult{true, std::nullopt, pin, true});
        co_return;
    }
    // Without a PIN the held status takes effect now: an "approved" that came in behind the
    // manager dialog closes with the approval id. The exchange empties the field, so it is not
    // applied a second time.
    if (std::optional<QString> held = std::exchange(_heldStatus, std::nullopt)) {
        _applyStatus(*held);
    }
}

void CustomerKhataOtpController::_startPolling()
{
    // Stopping first gives a repeated start fresh timers and a cleared in-flight flag.
    _cancelTimers();
    _countdown->start();
    _pollTimer->start();
}

// A poll may still be out when this runs. Its answer is dropped as long as the poll timer stays
// stopped, since _poll checks for that.
void CustomerKhataOtpController::_cancelTimers()
{
    _countdown->stop();
    _pollTimer->stop();
    _setPollInFlight(false);
}

void CustomerKhataOtpController::_onCountdownTick()
{
    // Tested before counting down, so 0 stays visible for one tick: from 60, sixty ticks reach 0
    // and the next one ends the wait.
    if (state().remainingSeconds <= 0) {
        _cancelTimers();
        _end(QStringLiteral("Customer authorization timed out. Use Supervisor Override or retry."));
        return;
    }
    _update([](CustomerKhataOtpState& next) { --next.remainingSeconds; });
}

void CustomerKhataOtpController::_onPollTick()
{
    // A tick is skipped while the last poll is unanswered, so slow answers do not pile up
    // requests.
    if (state().isPollInFlight || !state().approvalId) {
        return;
    }
    runDetached(_poll(*state().approvalId), source);
}

QCoro::Task<> CustomerKhataOtpController::_poll(qint64 approvalId)
{
    _setPollInFlight(true);
    std::optional<QString> status;
    try {
        auto asking = whileAlive(this, _auth.getApprovalStatus(approvalId));
        const Json reply = co_await std::move(asking);
        // A reply without a status counts as "pending", and lower case makes it match the names
        // compared later.
        status = JsonRead::readString(reply, "status", QStringLiteral("pending")).toLower();
    } catch (const std::exception&) {
        // The next tick asks again.
    }
    _setPollInFlight(false);
    // Either the poll failed, or the wait ended while it was out; in both cases there is nothing
    // to apply.
    if (!status || !_pollTimer->isActive()) {
        co_return;
    }
    if (_isManagerOpen && isFinal(*status)) {
        // Final either way: stop asking, and let the manager dialog finish first.
        _cancelTimers();
        _heldStatus = status;
        co_return;
    }
    _applyStatus(*status);
}

void CustomerKhataOtpController::_setPollInFlight(bool isInFlight)
{
    _update([&](CustomerKhataOtpState& next) { next.isPollInFlight = isInFlight; });
}

// A status not named here changes nothing, and the timers run on to the next tick.
void CustomerKhataOtpController::_applyStatus(const QString& status)
{
    if (status == QStringLiteral("approved")) {
        _cancelTimers();
        HapticFeedback::perform(HapticKind::heavyImpact);
        _close(CustomerKhataOtpResult{true, state().approvalId, std::nullopt, false});
    } else if (status == QStringLiteral("rejected")) {
        _cancelTimers();
        HapticFeedback::perform(HapticKind::vibrate);
        _end(QStringLiteral("Charge authorization declined by customer on WhatsApp."));
    } else if (status == QStringLiteral("expired") || status == QStringLiteral("cancelled")) {
        _cancelTimers();
        _end(QStringLiteral("Authorization request expired or was cancelled."));
    }
}

// Sets no result and emits nothing, so the dialog stays. It leaves the timers alone; callers
// reached from a tick or a poll stop them first.
void CustomerKhataOtpController::_end(const QString& message)
{
    _update([&](CustomerKhataOtpState& next) {
        next.phase = KhataOtpPhase::ended;
        next.message = message;
    });
}

void CustomerKhataOtpController::_close(const CustomerKhataOtpResult& result)
{
    _cancelTimers();
    _update([&](CustomerKhataOtpState& next) {
        next.phase = KhataOtpPhase::closed;
        next.result = result;
    });
    // Emitted last, so a receiver finds the timers stopped, the phase closed and the result
    // stored.
    emit finished(result);
}
