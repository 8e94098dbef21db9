#pragma once

#include "core/models/x_report_data.h"
#include "pos/presentation/screens/shift/till_collaborators.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

// The mid-shift X-report on its slip, with "Print X-Slip" and "Return to
// Register". A tap outside or the close button also closes it.
class XReportDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 580;

    XReportDialog(const XReportData& report, TillCollaborators till, QWidget* parent = nullptr);

    // Completes when the dialog has closed.
    static QCoro::Task<> show(QWidget* context, XReportData report, TillCollaborators till);
    // The dialog's card, not yet shown: what show() opens.
    static QWidget* makeCard(const XReportData& report, TillCollaborators till);

private:
    QWidget* _buildFooter(const XReportData& report, TillCollaborators till);

    QWidget* _footer = nullptr;
};
