#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AuthNotifier;
class ShiftNotifier;
struct AuthState;
struct ShiftState;

struct FloatPreset {
    QString value; // put into the float field
    QString label;
};

// What the gate shows for the current shift and sign-in state.
struct ShiftGateView {
    enum class Body { verifying, activeShift, openForm };

    Body body = Body::verifying;
    QString floatPrompt;    // "Enter starting float for <name>"
    bool isOpening = false; // the open button's spinner
    std::optional<QString> errorMessage;
    QString shiftLine;    // "Shift #<id> • Running for <elapsed>"
    QString openingFloat; // formatted
    QString cashierOnDuty;

    bool operator==(const ShiftGateView&) const = default;
};

// The logic of the shift gate: what it shows, how a typed float reads, and
// opening the shift or signing the cashier out. The shift stays open on a
// sign-out; only the staff session ends.
class ShiftGateController {
public:
    static constexpr const char* initialFloat = "5000";

    // Both must outlive the controller.
    ShiftGateController(ShiftNotifier& shift, AuthNotifier& auth);

    static QList<FloatPreset> presets();
    // A text that reads as no finite number ("nan", "inf", letters, nothing) is 0.
    static double readFloat(const QString& text);
    // Blank notes are no notes.
    static std::optional<QString> readNotes(const QString& text);
    static ShiftGateView viewOf(const ShiftState& shift, const AuthState& auth);

    QCoro::Task<> checkShift();
    // Yes when the shift is open; no leaves the holder's message in its state.
    QCoro::Task<bool> openShift(QString floatText, QString notesText);
    QCoro::Task<> signOut();

private:
    ShiftNotifier& _shift;
    AuthNotifier& _auth;
};
