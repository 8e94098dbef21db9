#pragma once

#include "pos/providers/auth_notifier.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ShiftNotifier;
struct ConnectivityStatus;

// What the PIN pad shows for one sign-in state.
struct PinPadView {
    QString greeting;
    QString prompt;
    bool isPromptDanger = false; // the lockout countdown
    bool isVerifying = false;    // a spinner instead of the dots
    int dotCount = 4;
    int filledDots = 0;
    bool isError = false; // dots and rings in the danger colour
    std::optional<QString> errorMessage;
    bool isPadEnabled = true;

    bool operator==(const PinPadView&) const = default;
};

// The PIN pad without a window: how it shows the sign-in state, what each key
// does, the move on once a staff member signs in, and unpairing. All sign-in
// rules stay with AuthNotifier; this shows its state and forwards input.
class PinPadController : public QObject {
    Q_OBJECT

public:
    // What the keyboard does to the entry.
    enum class KeyAction { none, digit, backspace, submit, clear };

    // Reads the number of outbox rows still waiting (OutboxRepository::getPendingCount).
    using PendingCount = std::function<QCoro::Task<int>()>;

    static inline const QString unpairTitle = QStringLiteral("Switch Restaurant?");
    static inline const QString unpairText =
        QStringLiteral("This will unpair this terminal and return to the restaurant sign-in screen.");

    PinPadController(AuthNotifier& auth, ShiftNotifier& shift, PendingCount pendingOutbox, QObject* parent = nullptr);

    static PinPadView viewOf(const AuthState& state);
    // The action of one key press: key-down only, a held key entered once;
    // keypad digits are digits; Enter needs a digit typed; nothing while a PIN
    // is checked or the pad is locked out.
    static KeyAction keyAction(const AuthState& state, int key, bool isAutoRepeat);
    // "ONLINE" unless the link is known to be down: also while not yet known
    // or not readable.
    static bool showsOnline(const ConnectivityStatus& status);

    PinPadView view() const;
    // Applies a key press from the keyboard; true when it did something.
    bool handleKey(int key, bool isAutoRepeat);
    // Checks the digits typed so far (the pad's ✓, the keyboard's Enter).
    void submitPin();

    // Unpairs the terminal unless offline records still wait to be sent: then
    // nothing changes and the answer says why.
    QCoro::Task<std::optional<QString>> unpair();

signals:
    void viewChanged();
    // A staff member signed in and the shift was checked.
    void signedIn(bool hasActiveShift);

private:
    void _onAuthChanged();
    QCoro::Task<> _moveOnAfterSignIn();
    QCoro::Task<> _submit();

    AuthNotifier& _auth;
    ShiftNotifier& _shift;
    PendingCount _pendingOutbox;
    bool _hadSession;
};
