/*
 * Keeps the counted cash and closes the shift through the shift notifier, publishing each step as
 * a new state. closeShift raises the busy flag and sends the count; when the answer asks for a
 * PIN, it gets one from the authoriser and sends the count again with it. Each return after the
 * flag is raised goes through _endWith, which lowers it and sets or clears the message, while the
 * outcome tells the caller whether to stay or move on.
 */
#include "pos/presentation/screens/shift/blind_count_controller.h"

#include "core/models/close_shift_payload.h"
#include "core/utils/currency_formatter.h"
#include "engine/while_alive.h"
#include "pos/presentation/components/failure_text.h"
#include "pos/providers/shift_notifier.h"
#include "pos/services/manager_authoriser.h"

namespace {

const QString pinRequiredMessage =
    QStringLiteral("Manager PIN authorization required to close shift with open orders.");
const QString closeFailedMessage = QStringLiteral("Failed to reconcile shift.");

CloseShiftPayload payloadOf(const BlindCountState& state, std::optional<QString> managerPin)
{
    CloseShiftPayload payload;
    payload.denominations = state.denominations;
    payload.countedCash = state.countedTotal;
    payload.managerPin = std::move(managerPin);
    return payload;
}

// For 3 unsettled orders the text starts "Override 3 open order(s) totaling", followed by the
// formatted sum.
QString overrideDescription(const CloseShiftResult& refusal)
{
    return QStringLiteral("Override %1 open order(s) totaling %2 to close shift")
        .arg(refusal.unsettledCount)
        .arg(CurrencyFormatter::format(refusal.unsettledTotal));
}

} // namespace

BlindCountController::BlindCountController(ShiftNotifier& shift, QObject* parent)
    : Notifier<BlindCountState>(BlindCountState{}, parent)
    , _shift(shift)
{
}

QString BlindCountController::buttonLabel() const
{
    return QStringLiteral("Reconcile & Close Shift (%1)").arg(CurrencyFormatter::format(state().countedTotal));
}

void BlindCountController::takeCount(double total, Json denominations)
{
    // Works on a copy of the whole state, so an earlier error message stays while the cashier
    // recounts, until the next close clears it.
    BlindCountState next = state();
    next.countedTotal = total;
    next.denominations = std::move(denominations);
    setState(std::move(next));
}

QCoro::Task<BlindCountOutcome> BlindCountController::closeShift(ManagerAuthoriser& authoriser)
{
    // A second call during a running close leaves the state alone, so the first call's busy flag
    // stands.
    if (state().isBusy) {
        co_return BlindCountStays{};
    }
    BlindCountState busy = state();
    busy.isBusy = true;
    busy.errorMessage.reset();
    setState(std::move(busy));

    ShiftNotifier& shift = _shift;
    try {
        // The first try carries no PIN; only the answer shows whether one is needed.
        CloseShiftPayload firstTry = payloadOf(state(), std::nullopt);
        std::optional<CloseShiftResult> result = co_await whileAlive(this, shift.closeShift(std::move(firstTry)));
        if (result && result->requirePin) {
            const QString description = overrideDescription(*result);
            const std::optional<QString> pin =
                co_await whileAlive(this, authoriser.pinFor(description, QStringLiteral("open_orders_override")));
            // Without consent nothing more is sent, and the count stays for another try.
            if (!pin) {
                _endWith(pinRequiredMessage);
                co_return BlindCountStays{};
            }
            // The count as it stands now, should the cashier have stepped meanwhile.
            CloseShiftPayload overridden = payloadOf(state(), pin);
            // The override is tried once. Should this answer refuse too, it ends below as an
            // ordinary failure with its message.
            result = co_await whileAlive(this, shift.closeShift(std::move(overridden)));
        }
        // No result at all is treated like a success without a report. This check comes first
        // because the lines below dereference both the result and its report.
        if (!result || (result->success && !result->zReport)) {
            _endWith(std::nullopt);
            co_return BlindCountClosedWithoutReport{};
        }
        if (!result->success) {
            _endWith(result->message.isEmpty() ? closeFailedMessage : result->message);
            co_return BlindCountStays{};
        }
        _endWith(std::nullopt);
        co_return BlindCountOutcome{*result->zReport};
    } catch (const std::exception& error) {
        // A thrown failure becomes the message in the state, and the outcome is to stay.
        _endWith(FailureText::withoutExceptionMarks(error));
    }
    co_return BlindCountStays{};
}

void BlindCountController::_endWith(std::optional<QString> errorMessage)
{
    BlindCountState next = state();
    next.isBusy = false;
    next.errorMessage = std::move(errorMessage);
    setState(std::move(next));
}
