#pragma once

#include "core/models/z_report_data.h"
#include "core/state/notifier.h"
#include "core/utils/json.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

class ManagerAuthoriser;
class ShiftNotifier;

struct BlindCountState {
    double countedTotal = 0;
    Json denominations = Json::object(); // empty until the first step, then every key
    bool isBusy = false;
    std::optional<QString> errorMessage;

    bool operator==(const BlindCountState&) const = default;
};

// How a close ended, for the sheet to act on.
struct BlindCountStays { };               // the message is in the state; the count is kept
struct BlindCountClosedWithoutReport { }; // the shift is closed, but no Z-report came
using BlindCountOutcome = std::variant<BlindCountStays, ZReportData, BlindCountClosedWithoutReport>;

// The logic of the blind count: the count as the counter reports it, and the
// close, with a manager's override when the back end wants one for open
// orders. A failed close keeps the count for another try.
class BlindCountController : public Notifier<BlindCountState> {
public:
    // The shift notifier must outlive the controller.
    explicit BlindCountController(ShiftNotifier& shift, QObject* parent = nullptr);

    QString buttonLabel() const; // "Reconcile & Close Shift (<counted total>)"
    void takeCount(double total, Json denominations);

    QCoro::Task<BlindCountOutcome> closeShift(ManagerAuthoriser& authoriser);

private:
    void _endWith(std::optional<QString> errorMessage);

    ShiftNotifier& _shift;
};
