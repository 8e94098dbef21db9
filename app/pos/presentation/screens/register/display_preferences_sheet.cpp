/*
 * Builds the sheet once, with one card per display scale, and afterwards only refills the cards
 * from the controller's state. A card tap goes to the controller, whose changed signal leads back
 * to _render, so the mark follows the state and not the tap. The sheet's own buttons end in
 * _close, which completes the route with an Exit value. show() awaits that value and only then
 * goes on to the printer settings.
 */
#include "pos/presentation/screens/register/display_preferences_sheet.h"

#include "pos/presentation/components/sheet_grip.h"

#include "core/controls/control_painting.h"
#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_choice_card.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/detached_task.h"
#include "ui/route.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int padding = 24;
constexpr int headerIconSize = 26;

// One display scale: radio, label, percentage badge and description. A tap
// never toggles it: it shows what the display scale state says.
class ScaleCard : public KestroChoiceCard {
public:
    // The texts start out empty; present() fills them when the sheet's constructor renders the
    // first state.
    explicit ScaleCard(QWidget* parent)
        : KestroChoiceCard(parent)
        , _label(new ThemedLabel(QString(), AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, this))
        , _badge(new KestroBadge(QString(), KestroBadgeVariant::neutral, this))
        , _description(
              new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, this))
    {
        setShowsRadio(true);
        _badge->setObjectName(QStringLiteral("scaleBadge"));
        _description->setWordWrap(true);
        auto* texts = new QVBoxLayout(this);
        texts->setContentsMargins(14, 14, 16, 14);
        texts->setSpacing(4);
        auto* titleRow = new QHBoxLayout();
        titleRow->setSpacing(8);
        titleRow->addWidget(_label);
        titleRow->addWidget(_badge);
        titleRow->addStretch();
        texts->addLayout(titleRow);
        texts->addWidget(_description);
    }

    // Sets everything that depends on the choice, so a card can be refilled at any time. When the
    // scale goes from normal to compact, the normal card's badge turns neutral and the compact
    // card's turns primary.
    void present(const ScaleChoice& choice)
    {
        setObjectName(QStringLiteral("scaleCard_") + choice.scale.key());
        setText(choice.label);
        setChosen(choice.isCurrent);
        _label->setText(choice.label);
        _badge->setText(choice.percentText);
        _badge->setVariant(choice.isCurrent ? KestroBadgeVariant::primary : KestroBadgeVariant::neutral);
        _description->setText(choice.description);
    }

private:
    ThemedLabel* _label;
    KestroBadge* _badge;
    ThemedLabel* _description;
};

} // namespace

// The controller is a child of the sheet and goes with it; `scale` is held by reference and must
// outlive both.
DisplayPreferencesSheet::DisplayPreferencesSheet(UiScaleNotifier& scale, QWidget* parent)
    : QWidget(parent)
    , _controller(new DisplayPreferencesController(scale, this))
{
    setObjectName(QStringLiteral("displayPreferencesSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, 12, padding, padding);
    column->setSpacing(12);
    column->addWidget(
        new SheetGrip(
            QSize(40, 5),
            [](const KestroColorsExtension& colors) { return ControlPainting::withOpacity(colors.textMuted, 0.5); },
            this),
        0, Qt::AlignHCenter);
    column->addWidget(_buildHeader());
    column->addSpacing(4);
    // Same order as the controller's choices, which is what lets _render match card and choice by
    // index.
    for (const UiScale value : UiScale::values()) {
        auto* card = new ScaleCard(this);
        // A click handler cannot await, so the task runs detached. `value` is captured by copy,
        // because the loop variable is gone by the time of the tap.
        connect(card, &QAbstractButton::clicked, this, [this, value] {
            runDetached(_controller->chooseScale(value), QStringLiteral("DisplayPreferencesSheet"));
        });
        _cards.append(card);
        column->addWidget(card);
    }
    column->addSpacing(4);
    column->addWidget(_buildButtons());

    connect(_controller, &NotifierBase::changed, this, [this] { _render(_controller->state()); });
    // The connection reports later changes only, so the state the controller was built with is
    // drawn once by hand.
    _render(_controller->state());
}

QCoro::Task<> DisplayPreferencesSheet::show(QWidget* context, UiScaleNotifier& scale,
                                            OpenPrinterSettings openPrinterSettings)
{
    // The screen may be destroyed while the sheet is open. The QPointer then turns null, where the
    // raw `context` would dangle after the co_await.
    const QPointer<QWidget> screen(context);
    auto* sheet = new DisplayPreferencesSheet(scale);
    const std::optional<Exit> exit = co_await showSheet<Exit>(context, sheet, options());
    // An empty optional is unequal to printerSettings, so a sheet that closed without a value
    // opens nothing.
    if (exit == Exit::printerSettings && Route::isMounted(screen)) {
        // Detached, so show() completes without waiting for the printer settings to be closed.
        runDetached(openPrinterSettings(screen), QStringLiteral("DisplayPreferencesSheet"));
    }
}

SheetOptions DisplayPreferencesSheet::options()
{
    SheetOptions options;
    options.maxWidth = maxWidth;
    return options;
}

QWidget* DisplayPreferencesSheet::_buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // Aligned to the top like the close button, so both stay level with the title's first line
    // when the texts wrap.
    row->addWidget(new IconView(QStringLiteral("tune"), headerIconSize, &KestroColorsExtension::accentStrong, header),
                   0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new ThemedLabel(DisplayPreferencesController::title, AppTypography::titleLarge(),
                                  &KestroColorsExtension::textPrimary, header);
    title->setWordWrap(true);
    texts->addWidget(title);
    auto* subtitle = new ThemedLabel(DisplayPreferencesController::subtitle, AppTypography::bodySmall(),
                                     &KestroColorsExtension::textSecondary, header);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    // The stretch factor gives the texts the width that the icon and the close button leave.
    row->addLayout(texts, 1);
    auto* close = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Close"), header);
    close->setObjectName(QStringLiteral("displaySheetClose"));
    connect(close, &QAbstractButton::clicked, this, [this] { _close(Exit::close); });
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget* DisplayPreferencesSheet::_buildButtons()
{
    auto* buttons = new QWidget(this);
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* printers = new KestroAsyncButton(DisplayPreferencesController::printersLabel, buttons);
    printers->setObjectName(QStringLiteral("printerSettingsButton"));
    printers->setVariant(KestroButtonVariant::outline);
    printers->setIcon(AppIcons::icon(QStringLiteral("print")));
    printers->setExpanded(true);
    // Only ends the sheet with this value; show() does the opening, because it outlasts the sheet.
    printers->setOnPressed([this] { return _closeWith(Exit::printerSettings); });
    column->addWidget(printers);
    auto* apply = new KestroAsyncButton(DisplayPreferencesController::applyLabel, buttons);
    apply->setObjectName(QStringLiteral("applyAndCloseButton"));
    apply->setIcon(AppIcons::icon(QStringLiteral("check_circle")));
    apply->setExpanded(true);
    apply->setOnPressed([this] { return _closeWith(Exit::close); });
    column->addWidget(apply);
    return buttons;
}

void DisplayPreferencesSheet::_render(const DisplayPreferencesState& state)
{
    for (qsizetype index = 0; index < state.choices.size() && index < _cards.size(); ++index) {
        // The cast holds because the constructor is where _cards is filled, with ScaleCard objects
        // only. The header keeps them as QAbstractButton, since ScaleCard is local to this source.
        static_cast<ScaleCard*>(_cards[index])->present(state.choices[index]);
    }
}

QCoro::Task<> DisplayPreferencesSheet::_closeWith(Exit exit)
{
    _close(exit);
    co_return;
}

void DisplayPreferencesSheet::_close(Exit exit)
{
    // Without a route, or once the sheet is no longer mounted, there is nothing to complete and
    // the call does nothing.
    if (Route* route = Route::of(this); route != nullptr && Route::isMounted(this)) {
        route->complete(exit);
    }
}
