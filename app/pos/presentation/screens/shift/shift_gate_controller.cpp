/*
 * Turns the shift and sign-in state into the values the gate displays, and typed text into the
 * arguments for opening a shift. viewOf and the readers are pure functions of their input, so they
 * can be called at any time. The asynchronous methods forward to the two notifiers, whose states
 * hold the results; the controller keeps none of its own.
 */
#include "pos/presentation/screens/shift/shift_gate_controller.h"

#include "core/utils/currency_formatter.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/shift_notifier.h"

#include <cmath>

namespace {

// Who the gate opens the shift for: the signed-in member, else the one picked.
std::optional<StaffUser> staffOf(const AuthState& auth)
{
    if (auth.session) {
        return auth.session->staff;
    }
    return auth.selectedStaff;
}

// viewOf calls this without a shift too, which gives "Shift #0 • Running for Active"; the same
// "Active" stands in when a shift has no elapsed time.
QString shiftLineOf(const std::optional<ShiftSummary>& shift)
{
    const qint64 id = shift ? shift->id : 0;
    const QString elapsed = shift && shift->elapsedDuration ? *shift->elapsedDuration : QStringLiteral("Active");
    return QStringLiteral("Shift #%1 • Running for %2").arg(id).arg(elapsed);
}

QString cashierOf(const std::optional<ShiftSummary>& shift)
{
    if (!shift || shift->cashierName.isEmpty()) {
        return QStringLiteral("Staff");
    }
    return shift->cashierName;
}

} // namespace

ShiftGateController::ShiftGateController(ShiftNotifier& shift, AuthNotifier& auth)
    : _shift(shift)
    , _auth(auth)
{
}

// The values are bare digits because readFloat must parse them: "5000" reads as 5000, whereas
// "5,000" would fail and read as 0.
QList<FloatPreset> ShiftGateController::presets()
{
    return {{QStringLiteral("1000"), QStringLiteral("Rs. 1,000")},
            {QStringLiteral("5000"), QStringLiteral("Rs. 5,000")},
            {QStringLiteral("10000"), QStringLiteral("Rs. 10,000")}};
}

double ShiftGateController::readFloat(const QString& text)
{
    bool isNumber = false;
    const double value = text.trimmed().toDouble(&isNumber);
    // toDouble accepts "nan" and "inf"; neither is an amount of cash.
    return isNumber && std::isfinite(value) ? value : 0;
}

std::optional<QString> ShiftGateController::readNotes(const QString& text)
{
    const QString notes = text.trimmed();
    if (notes.isEmpty()) {
        return std::nullopt;
    }
    return notes;
}

ShiftGateView ShiftGateController::viewOf(const ShiftState& shift, const AuthState& auth)
{
    ShiftGateView view;
    // Only a load before the first finished check shows the verifying page. A later one, with
    // hasChecked set and no active shift, keeps the form in place and turns on its spinner through
    // isOpening.
    if (shift.isLoading && !shift.hasChecked) {
        view.body = ShiftGateView::Body::verifying;
    } else if (shift.hasActiveShift) {
        view.body = ShiftGateView::Body::activeShift;
    } else {
        view.body = ShiftGateView::Body::openForm;
    }
    const QString name = auth.session ? auth.session->staff.name : QStringLiteral("Cashier");
    view.floatPrompt = QStringLiteral("Enter starting float for %1").arg(name);
    view.isOpening = shift.isLoading;
    view.errorMessage = shift.errorMessage;
    view.shiftLine = shiftLineOf(shift.activeShift);
    view.openingFloat = CurrencyFormatter::format(shift.activeShift ? shift.activeShift->openingFloat : 0);
    view.cashierOnDuty = cashierOf(shift.activeShift);
    return view;
}

QCoro::Task<> ShiftGateController::checkShift()
{
    co_await _shift.checkCurrentShift();
}

QCoro::Task<bool> ShiftGateController::openShift(QString floatText, QString notesText)
{
    // Taken before the await, so id and name come from the same person; with nobody signed in or
    // picked, both are passed on empty.
    const std::optional<StaffUser> staff = staffOf(_auth.state());
    std::optional<qint64> staffId;
    std::optional<QString> staffName;
    if (staff) {
        staffId = staff->id;
        staffName = staff->name;
    }
    co_return co_await _shift.openShift(readFloat(floatText), readNotes(notesText), staffId, staffName);
}

QCoro::Task<> ShiftGateController::signOut()
{
    co_await _auth.logout();
}
