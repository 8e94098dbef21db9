#pragma once

#include "core/models/shift_summary.h"
#include "core/models/x_report_data.h"
#include "pos/presentation/screens/shift/shift_resolution_action.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

class AuthNotifier;
class OrdersNotifier;
class ShiftNotifier;
class TerminalConfigService;

enum class TillOperation { cashDrop, xReport, handover, endOfShift };

// Where the control centre goes once the resolution dialog answered.
enum class TillNextStep {
    refreshAndStay, // check the shift again; the sheet stays
    lockToPinPad,   // the incoming cashier signs in on the PIN pad, the only page left
    ordersHub,      // unpaid orders in the orders hub, the sheet closed
    blindCount,     // the sheet closes and the blind count opens on its navigator
};

// What the sheet shows of a shift.
struct TillShiftView {
    QString subtitle; // "Shift #<id> • <terminal> • Date: <business date>"
    QString cashierName;
    QString openedAt; // "Shift Opened: <time>"
    QString totalOrders;
    QString settledOrders;
    QString openUnpaid;
    bool hasOpenUnpaid = false;
    std::optional<QString> warningBanner;

    bool operator==(const TillShiftView&) const = default;
};

// The X-report a manager's PIN fetched, or why none came.
struct XReportNone { };
struct XReportFailure {
    QString notice; // "Failed to load X-Report: <error>"
};
using XReportOutcome = std::variant<XReportNone, XReportData, XReportFailure>;

// The logic of the till control centre: its figures, the manager's X-report,
// and the table from the resolution dialog's answer to the next step.
class ShiftControlCenterController {
public:
    // Every collaborator must outlive the controller.
    ShiftControlCenterController(ShiftNotifier& shift, AuthNotifier& auth, OrdersNotifier& orders,
                                 const TerminalConfigService& config);

    // The opening time as HH:mm: a time with its zone in local time, else
    // characters 12 to 16 of the text, or the whole text when it is shorter.
    static QString openedAtTime(const QString& openedAt);
    static QString terminalLabel(const QString& activeTerminalName, const ShiftSummary& shift);
    TillShiftView viewOf(const ShiftSummary& shift) const;

    // Whether the row asks the resolution dialog before going on.
    static bool needsResolution(TillOperation row, qint64 openOrders);
    static TillNextStep nextStep(TillOperation row, qint64 openOrders, std::optional<ShiftResolutionAction> outcome);

    QCoro::Task<> checkShift();
    static QString xReportDescription(qint64 shiftId);
    // Touches nothing of the controller after its await.
    QCoro::Task<XReportOutcome> fetchXReport(QString managerPin);
    // The side of a step that is not navigation: the lock, the hub's filter.
    void prepare(TillNextStep step);

private:
    ShiftNotifier& _shift;
    AuthNotifier& _auth;
    OrdersNotifier& _orders;
    const TerminalConfigService& _config;
};
