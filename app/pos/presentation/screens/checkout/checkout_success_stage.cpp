/*
 * Lays out the settled sale as a fixed header, a scrolling body and a fixed footer, and keeps the
 * parts that change in step with the controller. The controller is made first, because the build
 * methods read their texts from it. Header, change card and summary are filled once, while buttons
 * and progress bar are refreshed by _render on each change of the controller's state or the
 * countdown. A press on a print button goes through _print to the controller, and a success comes
 * back as a short notice.
 */
#include "pos/presentation/screens/checkout/checkout_success_stage.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_divider.h"
#include "core/controls/kestro_progress_bar.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/immediate_task.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "pos/presentation/screens/checkout/success_stage_parts.h"
#include "ui/first_frame.h"
#include "ui/snack_bar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using SuccessStageParts::label;

namespace {

const QString source = QStringLiteral("CheckoutSuccessStage");

void addSummaryRow(QGridLayout* grid, const SummaryRow& row, QWidget* parent)
{
    const int line = grid->rowCount();
    TextStyle labelStyle = row.isBold ? AppTypography::bodyMedium() : AppTypography::caption();
    // Tabular figures give digits equal width, so the right-aligned amounts line up under each
    // other.
    TextStyle valueStyle = AppTypography::tabular(row.isBold ? AppTypography::titleMedium() : AppTypography::caption());
    auto* name = label(row.label, labelStyle,
                       row.isBold ? &KestroColorsExtension::textPrimary : &KestroColorsExtension::textSecondary,
                       "summaryLabel", parent);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    name->setWordWrap(false);
    auto* value = label(row.value, valueStyle,
                        row.isSuccess ? &KestroColorsExtension::success : &KestroColorsExtension::textPrimary,
                        "summaryValue", parent);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(name, line, 0);
    grid->addWidget(value, line, 1);
}

} // namespace

// The factory receives this widget while it is still being constructed: the QWidget part exists,
// but the layout and the buttons do not. It may keep the pointer as context but must not use the
// stage's own parts yet.
CheckoutSuccessStage::CheckoutSuccessStage(const MakeController& makeController, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , _controller(makeController(this))
    , _clock(clock)
{
    setObjectName(QStringLiteral("checkoutSuccessStage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildHeader());
    // Only the body has a stretch factor, so it takes the spare height and scrolls when the
    // content is too tall, while the header and the new-order button stay in view.
    layout->addWidget(pageScrollArea(_buildBody(), this), 1);
    layout->addWidget(_buildFooter());
    // Connected after the three parts are built, because _render writes to buttons and a bar that
    // the build methods create. The direct call below sets the first texts, as no change has been
    // signalled yet.
    connect(_controller.get(), &NotifierBase::changed, this, &CheckoutSuccessStage::_render);
    connect(&_controller->countdown(), &AutoClearCountdown::changed, this, &CheckoutSuccessStage::_render);
    _render();
    // The countdown waits for the first frame, so time spent building the stage is not taken from
    // the delay the cashier sees.
    afterFirstFrame(this, source, [this] { return runAtOnce([this] { _controller->firstFrame(); }); });
}

CheckoutSuccessStage::~CheckoutSuccessStage() = default;

QWidget* CheckoutSuccessStage::_buildHeader()
{
    QWidget* band = SuccessStageParts::headingBand(&KestroColorsExtension::success, this);
    auto* layout = new QVBoxLayout(band);
    layout->setContentsMargins(16, 20, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(new IconView(QStringLiteral("check_circle"), 64, &KestroColorsExtension::success, band), 0,
                      Qt::AlignHCenter);
    layout->addWidget(label(_controller->headline(), AppTypography::titleLarge(), &KestroColorsExtension::textPrimary,
                            "successHeadline", band));
    auto* badge = new KestroBadge(_controller->tenderBadge(), KestroBadgeVariant::success, band);
    badge->setObjectName(QStringLiteral("successTenderBadge"));
    badge->setIcon(AppIcons::icon(QStringLiteral("payments")));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    return band;
}

QWidget* CheckoutSuccessStage::_buildBody()
{
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    // Left out when no change is due, as with an exact cash amount, so the summary then opens the
    // body.
    if (_controller->showsChange()) {
        QWidget* change = SuccessStageParts::headingBand(&KestroColorsExtension::success, body);
        change->setObjectName(QStringLiteral("changeDueCard"));
        auto* changeLayout = new QVBoxLayout(change);
        changeLayout->addWidget(label(QStringLiteral("CHANGE DUE"), AppTypography::labelMedium(),
                                      &KestroColorsExtension::textSecondary, "changeDueCaption", change));
        changeLayout->addWidget(label(_controller->changeText(), AppTypography::tabularPriceLarge(),
                                      &KestroColorsExtension::success, "changeDueAmount", change));
        changeLayout->addWidget(label(_controller->tenderedLine(), AppTypography::bodySmall(),
                                      &KestroColorsExtension::textSecondary, "changeDueTendered", change));
        layout->addWidget(change);
    }
    auto* summary = new QWidget(body);
    summary->setObjectName(QStringLiteral("invoiceSummary"));
    auto* grid = new QGridLayout(summary);
    grid->setContentsMargins(0, 0, 0, 0);
    // The label column takes all the spare width, which pushes the amounts to the right edge.
    grid->setColumnStretch(0, 1);
    const QList<SummaryRow> rows = _controller->summaryRows();
    for (qsizetype index = 0; index < rows.size(); ++index) {
        addSummaryRow(grid, rows.at(index), summary);
        // One divider follows the invoice number and one precedes the total. With the shortest
        // list of three rows these are indexes 0 and 1; with all six rows they are 0 and 4. The
        // divider is placed after its row has been added, so rowCount gives the line below it, and
        // it spans both columns.
        if (index == 0 || index == rows.size() - 2) {
            grid->addWidget(new KestroDivider(Qt::Horizontal, summary), grid->rowCount(), 0, 1, 2);
        }
    }
    layout->addWidget(summary);
    auto* prints = new QHBoxLayout();
    _taxInvoice = SuccessStageParts::button(QStringLiteral("Tax Invoice"), QStringLiteral("receipt"),
                                            KestroButtonVariant::outline, "taxInvoiceButton", body);
    // Hands the print task back to the button, whereas the new-order button below has a plain
    // callback with nothing to wait for. The loading look is set from the controller's state in
    // _render.
    _taxInvoice->setOnPressed([this] { return _print(PrintOrderType::receipt); });
    prints->addWidget(_taxInvoice, 1);
    _kitchenTicket = SuccessStageParts::button(QStringLiteral("Kitchen Ticket"), QStringLiteral("soup_kitchen"),
                                               KestroButtonVariant::outline, "kitchenTicketButton", body);
    _kitchenTicket->setOnPressed([this] { return _print(PrintOrderType::kitchenDocket); });
    prints->addWidget(_kitchenTicket, 1);
    layout->addLayout(prints);
    layout->addStretch();
    return body;
}

QWidget* CheckoutSuccessStage::_buildFooter()
{
    auto* footer = new QWidget(this);
    auto* layout = new QVBoxLayout(footer);
    layout->setContentsMargins(16, 8, 16, 16);
    // Full at the start and emptying, in the success colour on the border colour.
    _progress = new KestroProgressBar(3, &KestroColorsExtension::success, footer);
    _progress->setObjectName(QStringLiteral("autoClearProgress"));
    _progress->setTrack(&KestroColorsExtension::border);
    layout->addWidget(_progress);
    _startNewOrder = SuccessStageParts::button(QStringLiteral("Start New Order"), QStringLiteral("add"),
                                               KestroButtonVariant::primary, "startNewOrderButton", footer);
    _startNewOrder->setOnTap([this] { _controller->startNewOrder(); });
    layout->addWidget(_startNewOrder);
    return footer;
}

QCoro::Task<> CheckoutSuccessStage::_print(PrintOrderType type)
{
    // The stage can be destroyed while the print runs, so after the wait its members are reached
    // only through this pointer. A print that did not succeed gives no notice, and nothing is
    // shown here.
    const QPointer<CheckoutSuccessStage> self(this);
    const std::optional<QString> notice = co_await _controller->printDocument(type);
    if (self && notice.has_value()) {
        SnackBar::showMessage(self, self->_clock, *notice, SnackBarKind::success, std::chrono::seconds(2));
    }
}

void CheckoutSuccessStage::_render()
{
    // Everything is set again from the current state on each call, so it does not matter which
    // signal came or how often. The buttons get their normal captions back once the flag is
    // cleared.
    const CheckoutSuccessState& state = _controller->state();
    _taxInvoice->setLoading(state.isPrintingReceipt);
    _taxInvoice->setText(state.isPrintingReceipt ? QStringLiteral("Printing...") : QStringLiteral("Tax Invoice"));
    _kitchenTicket->setLoading(state.isPrintingKitchen);
    _kitchenTicket->setText(state.isPrintingKitchen ? QStringLiteral("Printing...") : QStringLiteral("Kitchen Ticket"));
    const AutoClearCountdown& countdown = _controller->countdown();
    // The bar needs both a delay above zero and a remaining time. With a delay of 0 or none at all
    // it stays hidden, and the new-order button still works by hand.
    const bool isCounting = countdown.delaySeconds().value_or(0) > 0 && countdown.secondsRemaining().has_value();
    _progress->setVisible(isCounting);
    _progress->setFraction(countdown.remainingFraction());
    _startNewOrder->setText(_controller->startNewOrderLabel());
}
