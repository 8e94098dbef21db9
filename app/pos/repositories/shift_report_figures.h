#pragma once

#include "core/models/shift_summary.h"
#include "core/models/x_report_data.h"
#include "core/models/z_report_data.h"

#include <QList>
#include <QString>

// The till's X and Z report figures computed on the terminal, from the shift's
// stored orders and the shift's own running figures, for when the back end
// cannot produce them. Nothing here rounds: the till's figures are sums as held.
namespace shift_report_figures {

// One stored order (`local_orders` columns) as the reports read it. An empty
// text stands for a missing one.
struct ReportOrder {
    QString paymentMethod;
    QString paymentStatus;
    QString orderStatus;
    double subtotal = 0;
    double taxAmount = 0;
    double totalAmount = 0;
    double discountAmount = 0;
    QString paymentsJson;
    QString itemsJson;
};

// What the refunded lines of a refunded or partially refunded order gave back:
// quantity times price, with the order's share of tax on each, as the refund
// paid it out, never more than the total; 0 for every other order.
double refundedAmount(const ReportOrder& order);

// Every order read counts; voided and canceled ones count only as voids.
XReportData xReport(const ShiftSummary& shift, const QList<ReportOrder>& orders);
// `orders` are the shift's orders without the voided and canceled ones.
ZReportData zReport(const ShiftSummary& shift, const QList<ReportOrder>& orders, const QString& closedAt,
                    double countedCash);

} // namespace shift_report_figures
