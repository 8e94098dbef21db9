/*
 * Shows a mid-shift report as a slip preview inside a modal card. The constructor builds both the
 * preview and the footer, but lays out just the preview; makeCard() then hands the footer to the
 * container separately. show() opens that card and waits until it closes, and closing the route
 * leaves the shift as it was.
 */
#include "pos/presentation/screens/shift/x_report_dialog.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "pos/presentation/screens/shift/report_print_button.h"
#include "pos/presentation/screens/shift/thermal_slip_preview.h"
#include "pos/presentation/screens/shift/till_dialog_footer.h"
#include "pos/presentation/screens/shift/till_report_slip.h"
#include "ui/fluid_modal_container.h"

#include <QVBoxLayout>

XReportDialog::XReportDialog(const XReportData& report, TillCollaborators till, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("xReportDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ThermalSlipPreview(till_report_slip::forXReport(report, till.config), this), 0,
                      Qt::AlignHCenter);
    _footer = _buildFooter(report, till);
}

QWidget* XReportDialog::makeCard(const XReportData& report, TillCollaborators till)
{
    // The dialog must exist before the container's parameters are filled in, because its
    // constructor creates the footer read below.
    auto* dialog = new XReportDialog(report, till);
    return new FluidModalContainer(FluidModalContainer::Parameters{
        .title = QStringLiteral("Mid-Shift X-Report"),
        .subtitle = QStringLiteral("Audited sales snapshot (Register remains active)"),
        .leading = new IconView(QStringLiteral("receipt_long"), 28, &KestroColorsExtension::accentStrong),
        .child = dialog,
        .footer = dialog->_footer,
        .width = width,
    });
}

// The report and collaborators are taken by value, so the coroutine owns its copies and does not
// depend on the caller's.
QCoro::Task<> XReportDialog::show(QWidget* context, XReportData report, TillCollaborators till)
{
    QWidget* card = makeCard(report, till);
    // The bool result is discarded, since the dialog has no choice to report back.
    co_await FluidModalContainer::show<bool>(context, card);
}

QWidget* XReportDialog::_buildFooter(const XReportData& report, TillCollaborators till)
{
    auto* print =
        new ReportPrintButton(QStringLiteral("Print X-Slip"), QStringLiteral("X-Report printed successfully."),
                              XReportPrintJob{report}, till.printer, till.clock);
    print->setObjectName(QStringLiteral("printXSlipButton"));
    auto* back = new KestroAsyncButton(QStringLiteral("Return to Register"));
    back->setObjectName(QStringLiteral("returnToRegisterButton"));
    // Returning just closes this dialog's route; unlike the Z-report's button, it does not lock
    // the register.
    back->setOnTap([this] { closeRouteOf(this); });
    return makeTillFooter(print, {back});
}
