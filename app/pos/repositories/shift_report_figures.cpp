#include "pos/repositories/shift_report_figures.h"

#include "core/constants/order_statuses.h"
#include "core/constants/tenders.h"
#include "core/models/refund_pricing.h"
#include "core/utils/json_read.h"
#include "core/utils/money.h"

namespace shift_report_figures {

namespace {

using namespace JsonRead;

const QString offlineAuditor = QStringLiteral("Manager (Offline)");

struct TenderTotals {
    double cash = 0;
    double digital = 0;
    double khata = 0;
};

bool isRefundStatus(const QString& paymentStatus)
{
    const QString status = paymentStatus.toLower();
    return status == PaymentStatuses::refunded || status == PaymentStatuses::partiallyRefunded;
}

bool isDigitalMethod(const QString& method)
{
    return method == Tenders::card || method == Tenders::digital || method == Tenders::online;
}

// Voided by its order status, or (money already given back) by its payment status.
bool isVoided(const ReportOrder& order)
{
    const QString status = order.orderStatus.toLower();
    return status.contains(QLatin1String("cancel")) || status.contains(QLatin1String("void"))
        || order.paymentStatus.toLower() == PaymentStatuses::voided;
}

double positivePart(double amount)
{
    return amount > 0 ? amount : 0;
}

// The payments list when the order has one worth reading; a list that holds a
// value of the wrong kind leaves what its earlier entries added and reports
// false, so the order is split by its payment method too.
bool addPaymentEntries(const ReportOrder& order, double refunded, TenderTotals& tenders)
{
    if (order.paymentsJson.isEmpty() || order.paymentsJson == QLatin1String("[]")) {
        return false;
    }
    const QByteArray text = order.paymentsJson.toUtf8();
    const Json entries = Json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (!entries.is_array()) {
        return false;
    }
    try {
        for (const Json& entry : entries) {
            if (!entry.is_object()) {
                continue;
            }
            const QString method = readString(entry, "method").toLower();
            const double amount = readDouble(entry, "amount");
            if (method == Tenders::cash) {
                // Each cash entry gives back the whole refund.
                tenders.cash += positivePart(amount - refunded);
            } else if (isDigitalMethod(method)) {
                tenders.digital += amount;
            } else if (method == Tenders::khata) {
                tenders.khata += amount;
            }
        }
    } catch (const Json::type_error&) {
        return false;
    }
    return true;
}

void addByPaymentMethod(const ReportOrder& order, double refunded, TenderTotals& tenders)
{
    const QString method = order.paymentMethod.toLower();
    const QString status = order.paymentStatus.toLower();
    const bool isRefunded = isRefundStatus(status);
    // A refunded card or credit sale keeps only what was not given back, as cash does.
    const double kept = isRefunded ? positivePart(order.totalAmount - refunded) : order.totalAmount;
    if (method == Tenders::cash) {
        if (status == PaymentStatuses::paid || isRefunded) {
            tenders.cash += kept;
        }
    } else if (isDigitalMethod(method)) {
        tenders.digital += kept;
    } else if (method == Tenders::khata) {
        tenders.khata += kept;
    }
}

void addTenders(const ReportOrder& order, double refunded, TenderTotals& tenders)
{
    if (!addPaymentEntries(order, refunded, tenders)) {
        addByPaymentMethod(order, refunded, tenders);
    }
}

// The figures both reports share: the running tenders where they hold
// anything, else the shift's own figures.
void fillShiftFigures(ShiftReportData& report, const ShiftSummary& shift, const TenderTotals& tenders)
{
    report.shiftId = shift.id;
    report.cashierName = shift.cashierName;
    report.businessDate = shift.businessDate;
    report.openedAt = shift.openedAt;
    report.openingFloat = shift.openingFloat;
    report.tabSettlementsCash = shift.tabSettlementsCash;
    report.paidIn = shift.paidIn;
    report.paidOut = shift.paidOut;
    report.cashSales = tenders.cash > 0 ? tenders.cash : shift.cashSales;
    report.digitalSales = tenders.digital > 0 ? tenders.digital : shift.digitalSales;
    report.khataSales = tenders.khata > 0 ? tenders.khata : shift.khataSales;
    // To the paisa, as the drawer paid it: a sum taken back by an undone
    // refund leaves no residue to show as a row of its own.
    report.otherShiftsCashBack = money::round2(shift.cashRefundedForOtherShifts);
    const double expectedCash = shift.openingFloat + report.cashSales + shift.tabSettlementsCash + shift.paidIn
        - shift.paidOut - report.otherShiftsCashBack;
    report.expectedCash = expectedCash > 0 ? expectedCash : shift.expectedCash;
    report.isOffline = !shift.serverShiftId.has_value() || *shift.serverShiftId == 0;
}

} // namespace

double refundedAmount(const ReportOrder& order)
{
    if (!isRefundStatus(order.paymentStatus) || order.itemsJson.isEmpty()) {
        return 0;
    }
    const QByteArray text = order.itemsJson.toUtf8();
    const Json lines = Json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (!lines.is_array()) {
        return 0;
    }
    double refunded = 0;
    try {
        for (const Json& line : lines) {
            if (!line.is_object()) {
                continue;
            }
            const qint64 quantity = readWholeNumber(line, "refunded_qty");
            if (quantity > 0) {
                refunded += double(quantity) * readDouble(line, "price");
            }
        }
    } catch (const Json::type_error&) {
        // A damaged line ends the sum with what the lines before it gave.
    }
    return RefundPricing::of(order.subtotal, order.discountAmount, order.taxAmount, order.totalAmount)
        .refunded(refunded);
}

XReportData xReport(const ShiftSummary& shift, const QList<ReportOrder>& orders)
{
    XReportData report;
    TenderTotals tenders;
    for (const ReportOrder& order : orders) {
        ++report.totalOrders;
        if (order.discountAmount > 0) {
            ++report.discountOrdersCount;
            report.discountOrdersAmount += order.discountAmount;
        }
        if (isVoided(order)) {
            ++report.voidOrdersCount;
            report.voidOrdersAmount += order.totalAmount;
            continue;
        }
        const double refunded = refundedAmount(order);
        if (isRefundStatus(order.paymentStatus)) {
            ++report.refundOrdersCount;
            report.refundOrdersAmount += refunded;
        }
        addTenders(order, refunded, tenders);
    }
    fillShiftFigures(report, shift, tenders);
    report.auditedByName = offlineAuditor;
    return report;
}

ZReportData zReport(const ShiftSummary& shift, const QList<ReportOrder>& orders, const QString& closedAt,
                    double countedCash)
{
    ZReportData report;
    TenderTotals tenders;
    for (const ReportOrder& order : orders) {
        addTenders(order, refundedAmount(order), tenders);
    }
    fillShiftFigures(report, shift, tenders);
    report.closedAt = closedAt;
    report.actualCash = countedCash;
    report.cashVariance = countedCash - report.expectedCash;
    return report;
}

} // namespace shift_report_figures
