/*
 * Lays out the register's top bar and redraws it from the controller's state. The constructor
 * builds the chips, ties each to its action and renders once; after that the controller's changed
 * signal and setWide both lead to _render, which rewrites the chips and labels from the state and
 * _isWide. Taps don't alter the bar directly: they run an action, and a result shows only when the
 * controller's state changes.
 */
#include "pos/presentation/screens/register/register_top_bar.h"

#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_chip.h"
#include "core/controls/themed_label.h"
#include "core/platform/haptic_feedback.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "pos/presentation/components/brand_mark.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <optional>

namespace {

// The colour a state puts on a chip; none leaves it plain.
std::optional<KestroColorRole> toneOf(KestroBadgeVariant variant)
{
    switch (variant) {
    case KestroBadgeVariant::success:
        return &KestroColorsExtension::success;
    case KestroBadgeVariant::warning:
        return &KestroColorsExtension::warning;
    case KestroBadgeVariant::danger:
        return &KestroColorsExtension::danger;
    case KestroBadgeVariant::primary:
        return &KestroColorsExtension::accent;
    // Neutral leaves the switch and ends as nullopt, which present() turns into an untinted chip.
    case KestroBadgeVariant::neutral:
        break;
    }
    return std::nullopt;
}

KestroChip* chip(const QString& objectName, QWidget* parent)
{
    auto* made = new KestroChip(QString(), parent);
    made->setObjectName(objectName);
    // An action, not a choice: it is pressed, never left on.
    made->setCheckable(false);
    // Reachable with the Tab key, but a click doesn't take the focus from the widget that has it.
    made->setFocusPolicy(Qt::TabFocus);
    return made;
}

// An icon, an optional text and an optional count, tinted by the state's colour.
void present(KestroChip* chip, const QString& icon, const QString& text, std::optional<KestroColorRole> tone,
             int count = 0)
{
    chip->setIconName(icon);
    chip->setText(text);
    chip->setTintedWhenIdle(tone.has_value());
    // Accent is only a filler for when no tone is given, as tinting is switched off just above.
    chip->setTone(tone.value_or(&KestroColorsExtension::accent));
    // A count of 3 is passed on as 3, while 0 becomes no count at all.
    chip->setCount(count > 0 ? std::optional<int>(count) : std::nullopt);
    chip->setAccessibleName(text.isEmpty() ? chip->toolTip() : text);
}

// `action` is copied into the lambda, which is what keeps it alive: the bar doesn't store its
// Actions. The chip is the connection's context, so the connection ends with it.
void connectTap(KestroChip* chip, const std::function<void()>& action, HapticKind haptic)
{
    QObject::connect(chip, &QAbstractButton::clicked, chip, [chip, action, haptic] {
        // A busy chip or an empty action drops the tap before the haptic, so nothing is felt when
        // nothing happens.
        if (chip->isBusy() || !action) {
            return;
        }
        HapticFeedback::perform(haptic);
        action();
    });
}

} // namespace

RegisterTopBar::RegisterTopBar(RegisterTopBarController& controller, Actions actions, QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
    , _logo(new BrandMark(32, this))
    , _title(new ThemedLabel(RegisterTopBarModel::title, AppTypography::titleMedium(),
                             &KestroColorsExtension::textPrimary, this))
    , _staffBadge(new KestroBadge(QString(), KestroBadgeVariant::neutral, this))
    , _subtitle(new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, this))
    , _till(chip(QStringLiteral("registerTillChip"), this))
    , _orders(chip(QStringLiteral("registerOrdersChip"), this))
    , _syncBadge(chip(QStringLiteral("registerSyncBadge"), this))
    , _display(chip(QStringLiteral("registerDisplayPreferences"), this))
    , _syncSettings(chip(QStringLiteral("registerSyncSettings"), this))
    , _printers(chip(QStringLiteral("registerPrinters"), this))
    , _lock(chip(QStringLiteral("registerLock"), this))
{
    setObjectName(QStringLiteral("registerTopBar"));
    setFixedHeight(RegisterLayout::topBarHeight);
    setAutoFillBackground(false);
    _staffBadge->setObjectName(QStringLiteral("registerStaffBadge"));
    _staffBadge->setIcon(AppIcons::icon(QStringLiteral("person")));
    _subtitle->setObjectName(QStringLiteral("registerSubtitle"));
    // An explicit minimum overrides the one the text would ask for, so the layout may squeeze a
    // long subtitle to 40 pixels; the tooltip keeps its full text.
    _subtitle->setMinimumWidth(40);
    // These tooltips come before the first _render, because present() uses them as accessible
    // names for chips without text.
    _display->setToolTip(QStringLiteral("Display & Density Preferences"));
    _syncSettings->setToolTip(QStringLiteral("Sync Settings & Menu"));
    _printers->setToolTip(QStringLiteral("Hardware & Printers"));
    _lock->setToolTip(QStringLiteral("Lock Register"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    row->addWidget(_logo);
    auto* identity = new QVBoxLayout();
    identity->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    titleRow->addWidget(_title);
    titleRow->addWidget(_staffBadge);
    titleRow->addStretch();
    identity->addLayout(titleRow);
    identity->addWidget(_subtitle);
    row->addLayout(identity, 1);
    for (KestroChip* button : {_till, _orders, _syncBadge, _display, _syncSettings, _printers, _lock}) {
        row->addWidget(button);
    }

    connectTap(_till, actions.openTill, HapticKind::lightImpact);
    connectTap(_orders, actions.openOrders, HapticKind::lightImpact);
    connectTap(_syncBadge, actions.openOutbox, HapticKind::lightImpact);
    connectTap(_display, actions.openDisplayPreferences, HapticKind::lightImpact);
    connectTap(_syncSettings, actions.syncSettings, HapticKind::lightImpact);
    connectTap(_printers, actions.openPrinters, HapticKind::lightImpact);
    connectTap(_lock, actions.lock, HapticKind::mediumImpact);
    connect(&_controller, &NotifierBase::changed, this, [this] { _render(_controller.state()); });
    // The controller filled its state in its own constructor, before this connection existed, so
    // the first drawing has to be asked for.
    _render(_controller.state());
}

// Repeating the current value does no work, so it can be called on each resize.
void RegisterTopBar::setWide(bool isWide)
{
    if (_isWide == isWide) {
        return;
    }
    _isWide = isWide;
    _render(_controller.state());
}

void RegisterTopBar::_render(const RegisterTopBarState& state)
{
    _staffBadge->setText(state.staffName);
    _staffBadge->setVisible(_isWide);
    _subtitle->setText(state.subtitle);
    _subtitle->setToolTip(state.subtitle);
    // When narrow, the till shows only its icon and colour; the tooltip still carries the text.
    present(_till, QStringLiteral("point_of_sale"), _isWide ? state.tillText : QString(),
            state.isTillOpen ? &KestroColorsExtension::success : &KestroColorsExtension::danger);
    _till->setToolTip(state.tillText);
    // With 3 unpaid orders the chip takes the warning tone and the count 3 in both layouts; only
    // the word Orders is dropped when narrow. hasUnpaidOrders decides, so a count without it stays
    // hidden.
    present(_orders, QStringLiteral("receipt_long"), _isWide ? QStringLiteral("Orders") : QString(),
            state.hasUnpaidOrders ? std::optional<KestroColorRole>(&KestroColorsExtension::warning) : std::nullopt,
            state.hasUnpaidOrders ? state.unpaidOrdersCount : 0);
    _orders->setToolTip(QStringLiteral("Orders"));
    present(_syncBadge, state.syncBadge.icon, state.syncBadge.text, toneOf(state.syncBadge.variant));
    present(_display, QStringLiteral("tune"), QString(), std::nullopt);
    present(_syncSettings, QStringLiteral("sync"), QString(), std::nullopt);
    // Disabled for the length of a sync; the controller also refuses a second run on its own.
    _syncSettings->setBusy(state.isSyncingSettings);
    _syncSettings->setEnabled(!state.isSyncingSettings);
    _syncSettings->setVisible(_isWide);
    present(_printers, QStringLiteral("print"), QString(), std::nullopt);
    _printers->setVisible(_isWide);
    present(_lock, QStringLiteral("lock"), QString(), std::nullopt);
}
