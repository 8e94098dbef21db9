/*
 * Shows the outcome of a settled customer debt: the sums collected and cleared, any tax, the
 * balance left, and buttons to print a slip or finish. The widgets are built once with empty
 * texts, and render() fills them from the hub's state, where the settle result and the printing
 * flag live. A stack of two pages covers the time when there is no result, with a blank page in
 * front. The view keeps no copy of the result, so render() has to run again whenever that state
 * changes.
 */
#include "pos/presentation/screens/customers/customer_settle_success_view.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_divider.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/screens/customers/customer_hub_controller.h"
#include "pos/presentation/screens/customers/customer_hub_pieces.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using CustomerHubPieces::label;

// A caption at the left and its figure at the right, in a widget of their own
// so the row can be hidden as a whole.
QWidget* figureRow(const QString& caption, ThemedLabel* value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The caption takes all the spare width, which pushes the figure to the right edge.
    layout->addWidget(label(caption, AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, row), 1);
    // The figure was created as a child of the card. Under the row it is hidden and shown together
    // with its caption.
    value->setParent(row);
    layout->addWidget(value);
    return row;
}

} // namespace

// The hub is kept as a reference and must outlive the view. The constructor does not subscribe to
// it, so the view's user has to call render() after a change of state.
CustomerSettleSuccessView::CustomerSettleSuccessView(CustomerHubController& hub, QWidget* parent)
    : QWidget(parent)
    , _hub(hub)
    , _pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("customerSettleSuccess"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_pages);
    // Page 0 is the blank one. The order in which pages are added matters, because render()
    // selects them by index.
    _pages->addWidget(new QWidget(_pages));

    auto* content = new QWidget(_pages);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    // A radius of 28 is half of the fixed size of 56, which makes the card a circle.
    auto* badge = new KestroCard(KestroCard::Look{.radius = 28}, content);
    badge->setFill(&KestroColorsExtension::success, 0.14);
    badge->setOutline(&KestroColorsExtension::success, 0);
    badge->setFixedSize(56, 56);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconView(QStringLiteral("check_circle"), 32, &KestroColorsExtension::success, badge), 0,
                           Qt::AlignCenter);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    _heading = label(QString(), AppTypography::titleLarge(), &KestroColorsExtension::textPrimary, content);
    _heading->setObjectName(QStringLiteral("settleSuccessHeading"));
    _heading->setAlignment(Qt::AlignCenter);
    column->addWidget(_heading);
    // The pill's text never changes; render() shows the pill for a result that was settled offline
    // and hides it otherwise.
    auto* pill = new KestroBadge(QStringLiteral("Stored Locally \u2022 Queued for Cloud Sync"),
                                 KestroBadgeVariant::success, content);
    pill->setObjectName(QStringLiteral("settleOfflinePill"));
    pill->setIcon(AppIcons::icon(QStringLiteral("cloud_queue")));
    _offlinePill = pill;
    column->addWidget(_offlinePill, 0, Qt::AlignHCenter);
    _transaction = label(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, content);
    _transaction->setAlignment(Qt::AlignCenter);
    column->addWidget(_transaction);
    column->addWidget(_buildSummary(content));
    // The stretch takes up spare height, so the buttons stay at the bottom and the figures at the
    // top.
    column->addStretch();
    column->addWidget(_buildButtons(content));
    _pages->addWidget(content);
    // Has to come last, since it uses the labels, the tax row and the print button that the
    // builders above create.
    render();
}

// Creates the figure labels empty and keeps pointers to them for render(). The order of the calls
// here is the order of the rows on the card.
QWidget* CustomerSettleSuccessView::_buildSummary(QWidget* content)
{
    auto* card = new KestroCard(KestroCard::Look{.radius = 12}, content);
    card->setFill(&KestroColorsExtension::surfaceSubtle);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    _collected = label(QString(), AppTypography::tabularPriceLarge(), &KestroColorsExtension::success, card);
    _collected->setObjectName(QStringLiteral("settleSuccessCollected"));
    column->addWidget(figureRow(QStringLiteral("Total Collected"), _collected, card));
    _cleared = label(QString(), AppTypography::tabularPriceSmall(), &KestroColorsExtension::textPrimary, card);
    _cleared->setObjectName(QStringLiteral("settleSuccessCleared"));
    column->addWidget(figureRow(QStringLiteral("Debt Cleared"), _cleared, card));
    _tax = label(QString(), AppTypography::tabularPriceSmall(), &KestroColorsExtension::textPrimary, card);
    _tax->setObjectName(QStringLiteral("settleSuccessTax"));
    // The row itself is kept, not just its figure, so that a settlement without tax can hide
    // caption and amount together.
    _taxRow = figureRow(QStringLiteral("Sales Tax"), _tax, card);
    column->addWidget(_taxRow);
    column->addWidget(new KestroDivider(Qt::Horizontal, card));
    _newBalance = label(QString(), AppTypography::tabularPriceMedium(), &KestroColorsExtension::success, card);
    _newBalance->setObjectName(QStringLiteral("settleSuccessNewBalance"));
    column->addWidget(figureRow(QStringLiteral("Remaining Debt Balance"), _newBalance, card));
    return card;
}

QWidget* CustomerSettleSuccessView::_buildButtons(QWidget* content)
{
    auto* buttons = new QWidget(content);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _print = CustomerHubPieces::button(QStringLiteral("printReceiptSlipButton"), QStringLiteral("Print Receipt Slip"),
                                       QStringLiteral("print"), KestroButtonVariant::outline, buttons);
    // The guarded pointer becomes null if this view is destroyed while the receipt prints, so the
    // hub can find out that its requester is gone. The returned task goes to the button.
    _print->setOnPressed([this] { return _hub.printReceipt(QPointer<QObject>(this)); });
    auto* done = CustomerHubPieces::button(QStringLiteral("settleDoneButton"), QStringLiteral("Done"), QString(),
                                           KestroButtonVariant::primary, buttons);
    // Done does not change the hub or hide the view here; it passes the tap on through doneTapped.
    connect(done, &QAbstractButton::clicked, this, &CustomerSettleSuccessView::doneTapped);
    row->addWidget(_print, 1);
    row->addWidget(done, 1);
    return buttons;
}

// Brings every changing part in line with the hub's state and can be called at any time after
// construction, with or without a result.
void CustomerSettleSuccessView::render()
{
    const std::optional<KhataSettleResult>& result = _hub.state().settleResult;
    // Without a result the blank page hides the old figures. Their labels keep the last texts,
    // which does no harm because the next result overwrites them before the page is drawn again.
    if (!result) {
        _pages->setCurrentIndex(0);
        return;
    }
    _pages->setCurrentIndex(1);
    _heading->setText(result->isOffline ? QStringLiteral("Settlement Queued (Offline)")
                                        : QStringLiteral("Settlement Recorded"));
    _offlinePill->setVisible(result->isOffline);
    _transaction->setText(QStringLiteral("Transaction #%1").arg(result->transactionId));
    _collected->setText(CurrencyFormatter::format(result->amountCollected));
    _cleared->setText(CurrencyFormatter::format(result->baseSettled));
    // A tax of 0 hides the whole row. The text is set all the same, so it does not keep the figure
    // of an earlier settlement.
    _taxRow->setVisible(result->taxAmount > 0);
    _tax->setText(CurrencyFormatter::format(result->taxAmount));
    _newBalance->setText(CurrencyFormatter::format(result->newBalance));
    // A remaining balance of 250 is drawn as a warning; 0, or a balance below it, is drawn as
    // success. The role is set on each run because the label may still carry the one from the
    // previous result.
    _newBalance->setColorRole(result->newBalance > 0 ? &KestroColorsExtension::warning
                                                     : &KestroColorsExtension::success);
    // Printing is tracked in the hub apart from the result, so the button follows it while the
    // figures stay the same. It is disabled during a print, which keeps a second tap from starting
    // another.
    const bool isPrinting = _hub.state().isPrintingReceipt;
    _print->setText(isPrinting ? QStringLiteral("Printing...") : QStringLiteral("Print Receipt Slip"));
    _print->setLoading(isPrinting);
    _print->setEnabled(!isPrinting);
}
