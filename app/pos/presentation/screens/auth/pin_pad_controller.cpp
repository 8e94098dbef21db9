/*
 * Turns the sign-in state into what the pad shows and passes input on to AuthNotifier. Keys go
 * through keyAction(), which decides, and handleKey(), which acts; the effects come back through
 * the notifier's changed signal to _onAuthChanged(), which announces a new view. When that change
 * brings a new session, the shift is checked first and signedIn follows. Work that has to wait
 * runs in coroutines bound to this controller by whileAlive.
 */
#include "pos/presentation/screens/auth/pin_pad_controller.h"

#include "core/utils/detached_task.h"
#include "engine/while_alive.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/shift_notifier.h"

#include <QDebug>

#include <algorithm>

namespace {

const QString source = QStringLiteral("PinPadScreen");

QString promptOf(const AuthState& state)
{
    // The lockout comes first, so its countdown replaces the PIN prompt for managers and other
    // staff alike.
    if (state.lockoutSecondsRemaining > 0) {
        return QStringLiteral("Terminal locked. Please wait %1s").arg(state.lockoutSecondsRemaining);
    }
    if (state.selectedStaff && state.selectedStaff->isManager()) {
        return QStringLiteral("Enter your 6-digit Manager PIN");
    }
    return QStringLiteral("Enter your 4-digit security PIN");
}

QString greetingOf(const AuthState& state)
{
    if (!state.selectedStaff) {
        return QStringLiteral("Staff Sign In");
    }
    // Greets by the part of the name before the first space: "Anna Maria Berg" becomes "Hello,
    // Anna".
    return QStringLiteral("Hello, ") + state.selectedStaff->name.section(QLatin1Char(' '), 0, 0);
}

// Shared by viewOf() and keyAction(), so the pad on screen and the keyboard are blocked at the
// same times.
bool isInputBlocked(const AuthState& state)
{
    return state.isLoading || state.lockoutSecondsRemaining > 0;
}

} // namespace

PinPadController::PinPadController(AuthNotifier& auth, ShiftNotifier& shift, PendingCount pendingOutbox,
                                   QObject* parent)
    : QObject(parent)
    , _auth(auth)
    , _shift(shift)
    , _pendingOutbox(std::move(pendingOutbox))
    , _hadSession(auth.state().session.has_value())
{
    // _hadSession was taken from the current state above, so a session that already exists is not
    // reported as a new sign-in.
    connect(&_auth, &NotifierBase::changed, this, &PinPadController::_onAuthChanged);
}

PinPadView PinPadController::viewOf(const AuthState& state)
{
    // The filled dots are capped at the expected length: 5 digits entered where 4 are expected
    // still fill 4 dots.
    return PinPadView{
        .greeting = greetingOf(state),
        .prompt = promptOf(state),
        .isPromptDanger = state.lockoutSecondsRemaining > 0,
        .isVerifying = state.isLoading,
        .dotCount = state.expectedPinLength(),
        .filledDots = static_cast<int>(std::min<qsizetype>(state.enteredPin.size(), state.expectedPinLength())),
        .isError = state.errorMessage.has_value(),
        .errorMessage = state.errorMessage,
        .isPadEnabled = !isInputBlocked(state),
    };
}

PinPadController::KeyAction PinPadController::keyAction(const AuthState& state, int key, bool isAutoRepeat)
{
    if (isAutoRepeat || isInputBlocked(state)) {
        return KeyAction::none;
    }
    // The keypad's digits and Enter come with the same key codes as the main
    // row's, marked only by a modifier.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return KeyAction::digit;
    }
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return KeyAction::backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return state.enteredPin.isEmpty() ? KeyAction::none : KeyAction::submit;
    case Qt::Key_Escape:
        return KeyAction::clear;
    default:
        return KeyAction::none;
    }
}

bool PinPadController::showsOnline(const ConnectivityStatus& status)
{
    return status.phase != ConnectivityStatus::Phase::known || status.isOnline;
}

PinPadView PinPadController::view() const
{
    return viewOf(_auth.state());
}

bool PinPadController::handleKey(int key, bool isAutoRepeat)
{
    switch (keyAction(_auth.state(), key, isAutoRepeat)) {
    case KeyAction::none:
        return false;
    case KeyAction::digit:
        // Qt's digit key codes are consecutive, so the distance from Key_0 is the digit: Key_7
        // gives "7".
        _auth.appendDigit(QString::number(key - Qt::Key_0));
        return true;
    case KeyAction::backspace:
        _auth.deleteDigit();
        return true;
    case KeyAction::submit:
        submitPin();
        return true;
    case KeyAction::clear:
        _auth.clearPin();
        return true;
    }
    return false;
}

void PinPadController::submitPin()
{
    // The caller does not wait for the check; a successful sign-in is noticed in _onAuthChanged().
    runDetached(_submit(), source);
}

QCoro::Task<> PinPadController::_submit()
{
    co_await whileAlive(this, _auth.submitPin());
}

QCoro::Task<std::optional<QString>> PinPadController::unpair()
{
    int waiting = 0;
    try {
        // The count comes before the logout, because a refusal must leave the terminal paired.
        waiting = co_await whileAlive(this, _pendingOutbox());
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("⚠️ [PinPadScreen]: the offline records could not be counted: %1")
                                    .arg(QString::fromUtf8(error.what()));
        // An unknown count is treated like waiting records: it refuses, since unsent orders cannot
        // be ruled out.
        co_return QStringLiteral("Cannot sign out: the offline records could not be checked. Please try again.");
    }
    if (waiting > 0) {
        co_return QStringLiteral("Cannot sign out: %1 offline record(s) pending sync. Please reconnect to the "
                                 "internet to flush orders first.")
            .arg(waiting);
    }
    co_await whileAlive(this, _auth.logoutTenant());
    // No text means that the unpairing went through.
    co_return std::nullopt;
}

void PinPadController::_onAuthChanged()
{
    const bool hasSession = _auth.state().session.has_value();
    const bool signedInNow = hasSession && !_hadSession;
    // Updated before viewChanged is emitted, so a further change set off by a listener is compared
    // with the new value and the same sign-in is not counted twice. Changes without a new session,
    // such as a typed digit, only refresh the view.
    _hadSession = hasSession;
    emit viewChanged();
    if (signedInNow) {
        runDetached(_moveOnAfterSignIn(), source);
    }
}

QCoro::Task<> PinPadController::_moveOnAfterSignIn()
{
    // The signal has to wait for this check, because it passes on the shift state read afterwards.
    co_await whileAlive(this, _shift.checkCurrentShift());
    emit signedIn(_shift.state().hasActiveShift);
}
