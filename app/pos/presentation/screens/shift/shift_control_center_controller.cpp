/*
 * Turns a shift summary into display texts and decides what follows a till operation, without
 * touching widgets. The next step is chosen from the operation, the number of open orders and the
 * outcome of their resolution; `prepare` then makes the change that step needs in the auth or
 * orders notifier. Fetching the X-report turns an exception into an outcome value, so a caller
 * handles a report, none or a failure in the same way.
 */
#include "pos/presentation/screens/shift/shift_control_center_controller.h"

#include "core/config/terminal_config_service.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/shift_notifier.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// An ISO time that names its zone: "Z" or an offset such as "+05:00".
bool endsInZone(const QString& text)
{
    static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d\\d:?\\d\\d)$"));
    // A date with hours and minutes takes 16 characters, so a zone can only follow in a longer
    // text. The offset is accepted with or without its colon.
    return text.size() > 16 && zone.match(text).hasMatch();
}

} // namespace

ShiftControlCenterController::ShiftControlCenterController(ShiftNotifier& shift, AuthNotifier& auth,
                                                           OrdersNotifier& orders, const TerminalConfigService& config)
    : _shift(shift)
    , _auth(auth)
    , _orders(orders)
    , _config(config)
{
}

// A time with a zone is converted to the machine's local time: 09:30Z reads 14:30 at +05:00. A
// time without one, or one that does not parse, is not converted; characters 11 to 15 are cut out
// as written. Text too short for that is returned whole.
QString ShiftControlCenterController::openedAtTime(const QString& openedAt)
{
    if (endsInZone(openedAt)) {
        const QDateTime instant = QDateTime::fromString(openedAt, Qt::ISODateWithMs);
        if (instant.isValid()) {
            return instant.toLocalTime().toString(QStringLiteral("HH:mm"));
        }
    }
    if (openedAt.size() >= 16) {
        return openedAt.mid(11, 5);
    }
    return openedAt;
}

// The configured name wins, then the shift's terminal id, such as "Terminal #3", then a fixed
// name.
QString ShiftControlCenterController::terminalLabel(const QString& activeTerminalName, const ShiftSummary& shift)
{
    if (!activeTerminalName.isEmpty()) {
        return activeTerminalName;
    }
    if (shift.terminalId) {
        return QStringLiteral("Terminal #%1").arg(*shift.terminalId);
    }
    return QStringLiteral("Main Terminal");
}

TillShiftView ShiftControlCenterController::viewOf(const ShiftSummary& shift) const
{
    TillShiftView view;
    // The name and the date are filled in by one `arg` call, so a "%3" inside a terminal name is
    // not taken for the date's place.
    view.subtitle = QStringLiteral("Shift #%1 • %2 • Date: %3")
                        .arg(shift.id)
                        .arg(terminalLabel(_config.activeTerminalName(), shift), shift.businessDate);
    view.cashierName = shift.cashierName;
    view.openedAt = QStringLiteral("Shift Opened: %1").arg(openedAtTime(shift.openedAt));
    view.totalOrders = QString::number(shift.totalOrdersCount);
    view.settledOrders = QString::number(shift.settledOrdersCount);
    view.openUnpaid = QString::number(shift.unsettledCount);
    view.hasOpenUnpaid = shift.unsettledCount >= 1;
    if (view.hasOpenUnpaid) {
        view.warningBanner =
            QStringLiteral("%1 open unpaid order(s) must be settled or transferred before closing register")
                .arg(shift.unsettledCount);
    }
    return view;
}

// A handover needs resolving even with no open orders, an end of shift only from one open order
// on.
bool ShiftControlCenterController::needsResolution(TillOperation row, qint64 openOrders)
{
    return row == TillOperation::handover || (row == TillOperation::endOfShift && openOrders >= 1);
}

// The outcome counts only when a resolution was needed: an end of shift with 0 open orders goes to
// the blind count even without one. Where it was needed, a missing outcome means staying on the
// page.
TillNextStep ShiftControlCenterController::nextStep(TillOperation row, qint64 openOrders,
                                                    std::optional<ShiftResolutionAction> outcome)
{
    if (!needsResolution(row, openOrders)) {
        return row == TillOperation::endOfShift ? TillNextStep::blindCount : TillNextStep::refreshAndStay;
    }
    if (!outcome) {
        return TillNextStep::refreshAndStay;
    }
    switch (*outcome) {
    case ShiftResolutionAction::settled:
        return TillNextStep::ordersHub;
    case ShiftResolutionAction::handedOver:
        return TillNextStep::lockToPinPad;
    case ShiftResolutionAction::wasted:
        // The waste close ended the shift; only the end of shift goes on to count the drawer.
        return row == TillOperation::endOfShift ? TillNextStep::blindCount : TillNextStep::refreshAndStay;
    }
    return TillNextStep::refreshAndStay;
}

QCoro::Task<> ShiftControlCenterController::checkShift()
{
    co_await _shift.checkCurrentShift();
}

QString ShiftControlCenterController::xReportDescription(qint64 shiftId)
{
    return QStringLiteral("Generate Mid-Shift X-Report for Till #%1").arg(shiftId);
}

// The PIN is taken by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<XReportOutcome> ShiftControlCenterController::fetchXReport(QString managerPin)
{
    try {
        std::optional<XReportData> report = co_await _shift.getXReport(managerPin);
        if (!report) {
            co_return XReportNone{};
        }
        co_return XReportOutcome{std::move(*report)};
    } catch (const std::exception& error) {
        co_return XReportFailure{QStringLiteral("Failed to load X-Report: %1").arg(QString::fromUtf8(error.what()))};
    }
}

// Steps other than these two leave both notifiers as they are.
void ShiftControlCenterController::prepare(TillNextStep step)
{
    if (step == TillNextStep::lockToPinPad) {
        _auth.lockRegister();
    } else if (step == TillNextStep::ordersHub) {
        _orders.setStatusFilter(QStringLiteral("unpaid"));
    }
}
