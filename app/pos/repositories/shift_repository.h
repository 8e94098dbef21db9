#pragma once

#include "core/models/cash_drop_payload.h"
#include "core/models/cash_drop_result.h"
#include "core/models/close_shift_payload.h"
#include "core/models/close_shift_result.h"
#include "core/models/close_waste_payload.h"
#include "core/models/current_shift_response.h"
#include "core/models/shift_summary.h"
#include "core/models/x_report_data.h"
#include "core/utils/json.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ApiClient;

// The back end's shift endpoints. Every ApiException reaches the caller
// unchanged: the caller chooses between showing it and the local shift store.
// A reply (or its `data` object, when it has one) that is not a JSON object
// fails with the JSON library's type error.
//
// The calls that move money or change the shift take the client key of the
// work: sent as "X-Idempotency-Key", it lets the back end answer a repeat of a
// request whose reply was lost without doing the work twice. An opened shift
// (an opening or the incoming shift of a handover) whose reply names no usable
// id fails as an unreadable reply (ReplyId).
class ShiftRepository : public QObject {
public:
    explicit ShiftRepository(ApiClient& api);

    QCoro::Task<CurrentShiftResponse> getCurrentShift();
    // `notes` is sent only when not empty.
    QCoro::Task<ShiftSummary> openShift(double openingFloat, std::optional<qint64> userId = std::nullopt,
                                        std::optional<QString> notes = std::nullopt,
                                        std::optional<QString> idempotencyKey = std::nullopt);
    QCoro::Task<CloseShiftResult> closeShift(qint64 shiftId, CloseShiftPayload payload,
                                             std::optional<QString> idempotencyKey = std::nullopt);
    QCoro::Task<CashDropResult> recordCashDrop(qint64 shiftId, CashDropPayload payload,
                                               std::optional<QString> idempotencyKey = std::nullopt);
    // An empty PIN sends no query at all.
    QCoro::Task<XReportData> getXReport(qint64 shiftId, QString managerPin);
    // Yields the incoming cashier's new shift.
    QCoro::Task<ShiftSummary> handoverShift(qint64 shiftId, qint64 incomingStaffId, QString incomingStaffPin,
                                            std::optional<QString> idempotencyKey = std::nullopt);
    // Yields the reply as an object; callers do not read it.
    QCoro::Task<Json> closeWaste(qint64 shiftId, CloseWastePayload payload,
                                 std::optional<QString> idempotencyKey = std::nullopt);

private:
    ApiClient& _api;
};
