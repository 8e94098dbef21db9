/*
 * Shows the end-of-day report under a banner that tells how the counted cash compares with what
 * was expected, then leads to the locked register. The cash variance is turned into a status that
 * picks the colours and icons of both the card's header and the banner. The constructor prepares
 * the footer for makeCard() to hand to the container. The collaborators are kept as a member
 * because the lock button needs them long after construction.
 */
#include "pos/presentation/screens/shift/z_report_dialog.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_card.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/screens/shift/register_lock.h"
#include "pos/presentation/screens/shift/report_print_button.h"
#include "pos/presentation/screens/shift/thermal_slip_preview.h"
#include "pos/presentation/screens/shift/till_dialog_footer.h"
#include "pos/presentation/screens/shift/till_report_slip.h"
#include "ui/fluid_modal_container.h"
#include "ui/navigator.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The switch has no default, so a compiler can warn when a status is added without a colour. The
// return after it serves a value outside the enumerators.
KestroColorRole statusRole(ReconciliationStatus status)
{
    switch (status) {
    case ReconciliationStatus::perfect:
        return &KestroColorsExtension::success;
    case ReconciliationStatus::shortage:
        return &KestroColorsExtension::danger;
    case ReconciliationStatus::overage:
        return &KestroColorsExtension::accentStrong;
    }
    return &KestroColorsExtension::success;
}

} // namespace

ZReportDialog::ZReportDialog(const ZReportData& report, TillCollaborators till, QWidget* parent)
    : QWidget(parent)
    , _till(std::move(till))
{
    setObjectName(QStringLiteral("zReportDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(_buildBanner(report.cashVariance));
    // Read `_till` here, not `till`: the parameter was moved from in the initialiser list.
    column->addWidget(new ThermalSlipPreview(till_report_slip::forZReport(report, _till.config), this), 0,
                      Qt::AlignHCenter);
    _footer = _buildFooter(report);
}

QWidget* ZReportDialog::makeCard(const ZReportData& report, TillCollaborators till)
{
    auto* dialog = new ZReportDialog(report, till);
    // The header and the banner both take their status from statusOf() on the same variance, so
    // they cannot disagree about a shortage or an overage.
    const ReconciliationStatus status = till_report_slip::statusOf(report.cashVariance);
    const QString icon =
        status == ReconciliationStatus::perfect ? QStringLiteral("check_circle") : QStringLiteral("warning");
    return new FluidModalContainer(FluidModalContainer::Parameters{
        .title = QStringLiteral("End of Day Z-Report"),
        .subtitle = QStringLiteral("Till finalized & closed successfully"),
        .leading = new IconView(icon, 28, statusRole(status)),
        .child = dialog,
        .footer = dialog->_footer,
        .width = width,
        .showCloseButton = false,
    });
}

QCoro::Task<> ZReportDialog::show(QWidget* context, ZReportData report, TillCollaborators till)
{
    QWidget* card = makeCard(report, till);
    // The extra false, together with the hidden close button, sets this apart from the X-report,
    // which a tap outside can close. Here the cashier has to leave through the lock button.
    co_await FluidModalContainer::show<bool>(context, card, false);
}

QWidget* ZReportDialog::_buildBanner(double cashVariance)
{
    const ReconciliationStatus status = till_report_slip::statusOf(cashVariance);
    auto* banner = new KestroCard(KestroCard::Look::tinted(statusRole(status)), this);
    banner->setObjectName(QStringLiteral("zStatusBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    const QString icon = status == ReconciliationStatus::perfect ? QStringLiteral("verified") : QStringLiteral("info");
    row->addWidget(new IconView(icon, 24, statusRole(status), banner));
    // The wording comes from the variance itself rather than from the status. The text keeps the
    // primary colour in each case; the status shows in the tint and the icon.
    auto* text = new ThemedLabel(till_report_slip::statusText(cashVariance),
                                 AppTypography::tabular(AppTypography::titleSmall().withWeight(700)),
                                 &KestroColorsExtension::textPrimary, banner);
    text->setObjectName(QStringLiteral("zStatusText"));
    text->setWordWrap(true);
    // The stretch gives the text the width the icon leaves, which a long message needs in order to
    // wrap.
    row->addWidget(text, 1);
    return banner;
}

QWidget* ZReportDialog::_buildFooter(const ZReportData& report)
{
    auto* print =
        new ReportPrintButton(QStringLiteral("Print Z-Slip"), QStringLiteral("Z-Report printed successfully."),
                              ZReportPrintJob{report}, _till.printer, _till.clock);
    print->setObjectName(QStringLiteral("printZSlipButton"));
    auto* lock = new KestroAsyncButton(QStringLiteral("Close & Lock Register"));
    lock->setObjectName(QStringLiteral("closeAndLockButton"));
    lock->setOnTap([this] { _closeAndLock(); });
    return makeTillFooter(print, {lock});
}

// The order matters: the navigator is found while this dialog is still on its route, then the
// route closes, then the lock runs on the navigator alone. The QPointer turns null if the
// navigator is destroyed. The lock is detached, so the tap handler does not wait for it.
void ZReportDialog::_closeAndLock()
{
    const QPointer<Navigator> navigator = Navigator::rootOf(this);
    closeRouteOf(this);
    runDetached(lockRegisterToPinPad(_till, navigator), QStringLiteral("ZReportDialog"));
}
