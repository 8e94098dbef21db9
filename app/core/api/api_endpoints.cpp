/*
 * Builds the paths of single records from a collection, an id and an optional action, with one
 * shared helper doing the formatting. The results start with a slash and are meant to be appended
 * to the base URL.
 */
#include "core/api/api_endpoints.h"

namespace {

// The action brings its own leading slash, so leaving it out ends the path at the id: ("orders",
// 7, "/fire") gives "/orders/7/fire", and ("customers", 7) gives "/customers/7".
QString path(const char* collection, qint64 id, const char* action = "")
{
    // The three-argument arg() fills all the places in one pass, so a piece holding a percent sign
    // would not be read as a place marker.
    return QStringLiteral("/%1/%2%3").arg(QLatin1String(collection), QString::number(id), QLatin1String(action));
}

} // namespace

namespace ApiEndpoints {

QString orderFire(qint64 id)
{
    return path("orders", id, "/fire");
}

QString orderSettle(qint64 id)
{
    return path("orders", id, "/settle");
}

QString orderRefund(qint64 id)
{
    return path("orders", id, "/refund");
}

QString orderVoid(qint64 id)
{
    return path("orders", id, "/void");
}

QString shiftClose(qint64 id)
{
    return path("shifts", id, "/close");
}

QString shiftCloseWaste(qint64 id)
{
    return path("shifts", id, "/close-waste");
}

QString shiftHandover(qint64 id)
{
    return path("shifts", id, "/handover");
}

QString shiftCashDrops(qint64 id)
{
    return path("shifts", id, "/cash-drops");
}

QString shiftXReport(qint64 id)
{
    return path("shifts", id, "/x-report");
}

QString customerDetails(qint64 id)
{
    return path("customers", id);
}

QString customerKhataLedger(qint64 id)
{
    return path("customers", id, "/khata/ledger");
}

QString customerKhataSettle(qint64 id)
{
    return path("customers", id, "/khata/settle");
}

QString customerKhataAuthRequest(qint64 id)
{
    return path("customers", id, "/khata/auth/request");
}

QString approvalDetails(qint64 id)
{
    return path("approvals", id);
}

QString printerDetails(qint64 id)
{
    return path("printers", id);
}

QString printerRouting(qint64 id)
{
    return path("printers", id, "/routing");
}

} // namespace ApiEndpoints
