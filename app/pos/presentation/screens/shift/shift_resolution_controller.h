#pragma once

#include "core/models/staff_user.h"
#include "core/state/notifier.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AuthNotifier;
class ManagerAuthoriser;
class ShiftNotifier;
struct AuthState;

struct ShiftResolutionState {
    std::optional<StaffUser> incoming;
    bool isHandingOver = false;
    bool isWasting = false;
    std::optional<QString> errorText;

    // While money moves, nothing else may start and the dialog stays.
    bool isBusy() const { return isHandingOver || isWasting; }

    bool operator==(const ShiftResolutionState&) const = default;
};

// The logic of the shift resolution dialog: the handover to an incoming
// cashier and the waste close of the open orders. Only one of them runs at a
// time: a second one asked for while the first is in flight is ignored.
class ShiftResolutionController : public Notifier<ShiftResolutionState> {
public:
    static inline const QString initialWasteNote = QStringLiteral("End of Day Store Closeout");

    // Every collaborator must outlive the controller.
    ShiftResolutionController(ShiftNotifier& shift, AuthNotifier& auth, qint64 openOrders, double balanceDue,
                              QObject* parent = nullptr);

    // The listed staff but the one at the till (by id), or all when nobody is.
    static QList<StaffUser> candidatesOf(const AuthState& auth);
    QList<StaffUser> candidates() const;
    qint64 openOrders() const;
    double balanceDue() const;
    QString countLine() const;   // "<n> Open Order(s) Remaining"
    QString balanceLine() const; // "Total Balance Due: <balance>"

    void selectFirstCandidate();
    void selectIncoming(StaffUser member);

    // Yes once the shift is with the incoming cashier, who is then the PIN pad's choice.
    QCoro::Task<bool> handover(QString pinText);
    // Yes once the open orders are voided and the shift closed.
    QCoro::Task<bool> wasteClose(QString noteText, ManagerAuthoriser& authoriser);

private:
    void _setBusy(bool ShiftResolutionState::*flag, bool isBusy, std::optional<QString> errorText);
    void _setError(std::optional<QString> text);

    ShiftNotifier& _shift;
    AuthNotifier& _auth;
    qint64 _openOrders;
    double _balanceDue;
};
