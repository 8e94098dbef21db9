#pragma once

#include "core/models/z_report_data.h"
#include "pos/presentation/screens/shift/till_collaborators.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

// The end-of-day Z-report: the reconciliation banner over the slip, "Print
// Z-Slip", and "Close & Lock Register", its only way out, which signs the
// cashier out and leaves the PIN pad as the only route.
class ZReportDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 580;

    ZReportDialog(const ZReportData& report, TillCollaborators till, QWidget* parent = nullptr);

    // Completes when the dialog has closed.
    static QCoro::Task<> show(QWidget* context, ZReportData report, TillCollaborators till);
    static QWidget* makeCard(const ZReportData& report, TillCollaborators till);

private:
    QWidget* _buildBanner(double cashVariance);
    QWidget* _buildFooter(const ZReportData& report);
    void _closeAndLock();

    TillCollaborators _till;
    QWidget* _footer = nullptr;
};
