#pragma once

#include "core/models/shift_summary.h"
#include "core/models/x_report_data.h"
#include "core/models/z_report_data.h"

#include <QList>
#include <QString>

// The till's X and Z report figures computed on the terminal, from the shift's
// stored orders and the shift's own running figures, for when the back end
// cannot produce them. The till's figures are sums as held; only a refund is
// rounded, as the drawer paid it out.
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

// What the refunded lines of a refunded or partially refunded order gave back,
// to the paisa the drawer paid out (RefundPricing); 0 for every other order.
double refundedAmount(const ReportOrder& order);

// Every order read counts; voided and canceled ones count only as voids.
XReportData xReport(const ShiftSummary& shift, const QList<ReportOrder>& orders);
// `orders` are the shift's orders without the voided and canceled ones.
ZReportData zReport(const ShiftSummary& shift, const QList<ReportOrder>& orders, const QString& closedAt,
                    double countedCash);

} // namespace shift_report_figures
