/*
 * Turns the dialog's input into calls on the shift notifier and keeps the one state value the
 * dialog draws itself from. Both coroutines take the same path: refuse while busy, check the
 * input, raise a busy flag, wait for the notifier, then answer true or lower the flag with an
 * error text. Each change copies the current state, edits the copy and hands it to setState, so
 * flag and message change together.
 */
#include "pos/presentation/screens/shift/shift_resolution_controller.h"

#include "core/utils/currency_formatter.h"
#include "engine/while_alive.h"
#include "pos/presentation/components/failure_text.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/shift_notifier.h"
#include "pos/services/manager_authoriser.h"

#include <algorithm>

namespace {

// Used when a handover fails and the shift notifier left no message or an empty one.
const QString handoverFailedMessage = QStringLiteral("Handover authorization failed. Please check staff PIN.");

// The signed-in session wins over a mere selection: with staff 7 in session and staff 9 selected
// the answer is 7. With neither it is empty.
std::optional<qint64> tillStaffIdOf(const AuthState& auth)
{
    if (auth.session) {
        return auth.session->staff.id;
    }
    if (auth.selectedStaff) {
        return auth.selectedStaff->id;
    }
    return std::nullopt;
}

} // namespace

ShiftResolutionController::ShiftResolutionController(ShiftNotifier& shift, AuthNotifier& auth, qint64 openOrders,
                                                     double balanceDue, QObject* parent)
    : Notifier<ShiftResolutionState>(ShiftResolutionState{}, parent)
    , _shift(shift)
    , _auth(auth)
    , _openOrders(openOrders)
    , _balanceDue(balanceDue)
{
}

// The order of availableStaff is kept: for ids 3, 7 and 9 with 7 at the till the result is 3, 9,
// which makes 3 the first candidate.
QList<StaffUser> ShiftResolutionController::candidatesOf(const AuthState& auth)
{
    const std::optional<qint64> tillStaffId = tillStaffIdOf(auth);
    QList<StaffUser> candidates;
    std::copy_if(auth.availableStaff.begin(), auth.availableStaff.end(), std::back_inserter(candidates),
                 [&tillStaffId](const StaffUser& member) { return !tillStaffId || member.id != *tillStaffId; });
    return candidates;
}

QList<StaffUser> ShiftResolutionController::candidates() const
{
    return candidatesOf(_auth.state());
}

qint64 ShiftResolutionController::openOrders() const
{
    return _openOrders;
}

double ShiftResolutionController::balanceDue() const
{
    return _balanceDue;
}

QString ShiftResolutionController::countLine() const
{
    return QStringLiteral("%1 Open Order(s) Remaining").arg(_openOrders);
}

QString ShiftResolutionController::balanceLine() const
{
    return QStringLiteral("Total Balance Due: %1").arg(CurrencyFormatter::format(_balanceDue));
}

// With no candidates the choice is left as it is; if still unset, handover stops at its
// missing-cashier message.
void ShiftResolutionController::selectFirstCandidate()
{
    const QList<StaffUser> all = candidates();
    if (!all.isEmpty()) {
        selectIncoming(all.first());
    }
}

void ShiftResolutionController::selectIncoming(StaffUser member)
{
    ShiftResolutionState next = state();
    next.incoming = std::move(member);
    setState(std::move(next));
}

QCoro::Task<bool> ShiftResolutionController::handover(QString pinText)
{
    if (state().isBusy()) {
        co_return false;
    }
    if (!state().incoming) {
        _setError(QStringLiteral("Please select the incoming staff member."));
        co_return false;
    }
    const QString pin = pinText.trimmed();
    // The length counts after trimming, so " 1234 " passes as four characters while three or seven
    // are refused before the notifier is called.
    if (pin.size() < 4 || pin.size() > 6) {
        _setError(QStringLiteral("Please enter incoming staff PIN (4 to 6 digits)."));
        co_return false;
    }
    // A copy, because selectIncoming can replace the state during the wait; the person handed to
    // selectStaff must be the one whose id went to handoverShift.
    const StaffUser incoming = *state().incoming;
    _setBusy(&ShiftResolutionState::isHandingOver, true, std::nullopt);
    // Taken before the wait, so the success path needs only locals and no member. That path also
    // leaves isHandingOver raised, which keeps the state busy until the dialog closes.
    AuthNotifier& auth = _auth;
    ShiftNotifier& shift = _shift;
    try {
        const bool isHandedOver = co_await whileAlive(this, shift.handoverShift(pin, incoming.id, incoming.name));
        if (isHandedOver) {
            // The PIN pad offers the incoming cashier next, whatever became of the dialog.
            auth.selectStaff(incoming);
            co_return true;
        }
        const QString message = shift.state().errorMessage.value_or(QString());
        _setBusy(&ShiftResolutionState::isHandingOver, false, message.isEmpty() ? handoverFailedMessage : message);
    } catch (const std::exception& error) {
        _setBusy(&ShiftResolutionState::isHandingOver, false, FailureText::withoutExceptionMarks(error));
    }
    co_return false;
}

QCoro::Task<bool> ShiftResolutionController::wasteClose(QString noteText, ManagerAuthoriser& authoriser)
{
    if (state().isBusy()) {
        co_return false;
    }
    const QString note = noteText.trimmed();
    if (note.isEmpty()) {
        _setError(QStringLiteral("Please enter an audit note for voiding abandoned orders."));
        co_return false;
    }
    // The count is filled in first: a bare number cannot bring in a % marker that the second arg
    // would replace.
    const QString description = QStringLiteral("Void %1 order(s) as Waste totaling %2")
                                    .arg(_openOrders)
                                    .arg(CurrencyFormatter::format(_balanceDue));
    // No busy flag is up while the manager is asked, and an empty answer ends the attempt with the
    // state unchanged.
    const std::optional<QString> pin =
        co_await whileAlive(this, authoriser.pinFor(description, QStringLiteral("end_of_day_waste")));
    // A handover may have started while the manager was asked.
    if (!pin || state().isBusy()) {
        co_return false;
    }
    _setBusy(&ShiftResolutionState::isWasting, true, std::nullopt);
    ShiftNotifier& shift = _shift;
    try {
        const bool isClosed = co_await whileAlive(this, shift.closeWaste(*pin, note));
        if (isClosed) {
            co_return true;
        }
        _setBusy(&ShiftResolutionState::isWasting, false, shift.state().errorMessage);
    } catch (const std::exception& error) {
        _setBusy(&ShiftResolutionState::isWasting, false, FailureText::withoutExceptionMarks(error));
    }
    co_return false;
}

// The caller names the flag by member pointer, so one function serves both actions. Passing
// nullopt as the text clears an earlier error when an action starts.
void ShiftResolutionController::_setBusy(bool ShiftResolutionState::*flag, bool isBusy,
                                         std::optional<QString> errorText)
{
    ShiftResolutionState next = state();
    next.*flag = isBusy;
    next.errorText = std::move(errorText);
    setState(std::move(next));
}

void ShiftResolutionController::_setError(std::optional<QString> text)
{
    ShiftResolutionState next = state();
    next.errorText = std::move(text);
    setState(std::move(next));
}
