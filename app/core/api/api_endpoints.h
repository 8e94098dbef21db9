#pragma once

#include <QString>

// Back-end paths that carry an id, below the base URL. Paths without an id are
// written by their callers as they stand.
namespace ApiEndpoints {

QString orderFire(qint64 id);
QString orderSettle(qint64 id);
QString orderRefund(qint64 id);
QString orderVoid(qint64 id);
QString shiftClose(qint64 id);
QString shiftCloseWaste(qint64 id);
QString shiftHandover(qint64 id);
QString shiftCashDrops(qint64 id);
QString shiftXReport(qint64 id);
QString customerDetails(qint64 id);
QString customerKhataLedger(qint64 id);
QString customerKhataSettle(qint64 id);
QString customerKhataAuthRequest(qint64 id);
QString approvalDetails(qint64 id);
QString printerDetails(qint64 id);
QString printerRouting(qint64 id);

} // namespace ApiEndpoints
