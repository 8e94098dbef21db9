/*
 * Lays out the stage that confirms a fired kitchen round: a heading band, a scrolling body and a
 * footer with two buttons. The title and badges are written once, as the round does not change,
 * while the countdown line and the buttons are refreshed by `_render`. Button presses go to the
 * controller, and its changes come back as signals. The countdown is started only through the
 * first-frame hook, after the widgets are built and connected.
 */
#include "pos/presentation/screens/checkout/kitchen_success_stage.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/immediate_task.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "pos/presentation/screens/checkout/success_stage_parts.h"
#include "ui/first_frame.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using SuccessStageParts::label;

namespace {

const QString source = QStringLiteral("KitchenSuccessStage");

KestroBadge* badge(const QString& text, KestroBadgeVariant variant, const char* objectName, QWidget* parent)
{
    auto* created = new KestroBadge(text, variant, parent);
    created->setObjectName(QString::fromLatin1(objectName));
    return created;
}

} // namespace

KitchenSuccessStage::KitchenSuccessStage(std::unique_ptr<KitchenSuccessController> controller, const Clock& clock,
                                         QWidget* parent)
    : QWidget(parent)
    , _controller(std::move(controller))
    , _clock(clock)
{
    setObjectName(QStringLiteral("kitchenSuccessStage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QWidget* band = SuccessStageParts::headingBand(&KestroColorsExtension::warning, this);
    auto* heading = new QVBoxLayout(band);
    heading->setContentsMargins(16, 20, 16, 16);
    heading->setSpacing(8);
    heading->addWidget(
        new IconView(QStringLiteral("local_fire_department"), 56, &KestroColorsExtension::accentStrong, band), 0,
        Qt::AlignHCenter);
    heading->addWidget(label(_controller->title(), AppTypography::titleLarge(), &KestroColorsExtension::textPrimary,
                             "kitchenSuccessTitle", band));
    auto* badges = new QHBoxLayout();
    badges->addStretch();
    KestroBadge* round = badge(_controller->roundBadge(), KestroBadgeVariant::warning, "kitchenRoundBadge", band);
    round->setIcon(AppIcons::icon(QStringLiteral("check")));
    badges->addWidget(round);
    // Without a table number no badge is created at all, and the stretches on both sides keep the
    // remaining ones centred.
    if (const std::optional<QString> table = _controller->tableBadge()) {
        badges->addWidget(badge(*table, KestroBadgeVariant::neutral, "kitchenTableBadge", band));
    }
    badges->addWidget(badge(_controller->itemsBadge(), KestroBadgeVariant::neutral, "kitchenItemsBadge", band));
    badges->addStretch();
    heading->addLayout(badges);
    layout->addWidget(band);

    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(10);
    auto* info = new QHBoxLayout();
    info->addWidget(new IconView(QStringLiteral("soup_kitchen"), 24, &KestroColorsExtension::accentStrong, body), 0,
                    Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->addWidget(label(QStringLiteral("Kitchen tickets dispatched to preparation stations."),
                           AppTypography::bodyMedium(), &KestroColorsExtension::textPrimary, "kitchenDispatched",
                           body));
    texts->addWidget(label(QStringLiteral("This table ticket remains open in the Orders hub. You can add more rounds "
                                          "later or settle payment at any time."),
                           AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, "kitchenStaysOpen",
                           body));
    info->addLayout(texts, 1);
    bodyLayout->addLayout(info);
    // Created empty; `_render` supplies the text and hides the line when no countdown is running.
    _countdownLine = label(QString(), AppTypography::labelMedium(), &KestroColorsExtension::textSecondary,
                           "kitchenCountdownLine", body);
    bodyLayout->addWidget(_countdownLine);
    bodyLayout->addStretch();
    // Only the body scrolls and takes the spare height. The footer is added to the outer layout,
    // so its buttons stay in view on a short window.
    layout->addWidget(pageScrollArea(body, this), 1);

    auto* footer = new QWidget(this);
    auto* buttons = new QVBoxLayout(footer);
    buttons->setContentsMargins(16, 8, 16, 16);
    // The label is left empty because it depends on the print state; `_render` sets it before the
    // constructor ends.
    _print = SuccessStageParts::button(QString(), QStringLiteral("print"), KestroButtonVariant::outline,
                                       "printKitchenTokensButton", footer);
    // Printing is asynchronous, so the button is given the task. Starting a new order finishes at
    // once and uses the plain tap callback below.
    _print->setOnPressed([this] { return _printTokens(); });
    buttons->addWidget(_print);
    _startNewOrder = SuccessStageParts::button(QString(), QStringLiteral("add"), KestroButtonVariant::primary,
                                               "startNewOrderButton", footer);
    _startNewOrder->setOnTap([this] { _controller->startNewOrder(); });
    buttons->addWidget(_startNewOrder);
    layout->addWidget(footer);

    // Two connections are needed: the controller reports the print flags, while the countdown
    // reports its seconds by itself. With the first alone, the remaining time would stand still on
    // screen.
    connect(_controller.get(), &NotifierBase::changed, this, &KitchenSuccessStage::_render);
    connect(&_controller->countdown(), &AutoClearCountdown::changed, this, &KitchenSuccessStage::_render);
    _render();
    // Deferred until the stage has been drawn, so the user does not lose countdown time to
    // building the screen. `runAtOnce` wraps the plain call, since the hook's callback returns a
    // task.
    afterFirstFrame(this, source, [this] { return runAtOnce([this] { _controller->firstFrame(); }); });
}

KitchenSuccessStage::~KitchenSuccessStage() = default;

QCoro::Task<> KitchenSuccessStage::_printTokens()
{
    // The stage may be deleted while the tokens print, for instance when a new order is started,
    // so it is reached only through this guarded pointer after the wait.
    const QPointer<KitchenSuccessStage> self(this);
    const bool isPrinted = co_await _controller->printTokens();
    // The notice appears only when this print succeeded. A print that returns false shows none
    // here, and one that throws leaves this method at the `co_await`.
    if (self && isPrinted) {
        SnackBar::showMessage(self, self->_clock, KitchenSuccessController::printedNotice, SnackBarKind::success,
                              std::chrono::seconds(2));
    }
}

// Refreshes just the parts that change over time. Both signals lead here, so it must stay cheap
// and free of side effects on the controller.
void KitchenSuccessStage::_render()
{
    const std::optional<QString> countdown = _controller->countdownLine();
    // An absent line means no seconds remain to be shown; the new-order button then drops its
    // "(5s)" style suffix too, as both texts read the same countdown.
    _countdownLine->setVisible(countdown.has_value());
    _countdownLine->setText(countdown.value_or(QString()));
    _print->setText(_controller->printLabel());
    // The icon follows `isPrinted` alone while the label also looks at `isPrinting`: during a
    // repeated print the check mark stays beside "Printing Tokens...".
    _print->setIcon(AppIcons::icon(_controller->state().isPrinted ? QStringLiteral("check") : QStringLiteral("print")));
    _startNewOrder->setText(_controller->startNewOrderLabel());
}
