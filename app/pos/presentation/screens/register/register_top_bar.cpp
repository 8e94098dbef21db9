#include "pos/presentation/screens/register/register_top_bar.h"

#include "core/controls/control_painting.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/themed_label.h"
#include "core/platform/haptic_feedback.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"
#include "pos/presentation/components/brand_mark.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int buttonHeight = 40;
constexpr int glyphSize = 20;

QColor tintColor(const KestroColorsExtension& colors, TopBarButton::Tint tint)
{
    switch (tint) {
    case TopBarButton::Tint::success:
        return colors.success;
    case TopBarButton::Tint::warning:
        return colors.warning;
    case TopBarButton::Tint::danger:
        return colors.danger;
    case TopBarButton::Tint::primary:
        return colors.accent;
    case TopBarButton::Tint::neutral:
        break;
    }
    return colors.textSecondary;
}

TopBarButton::Tint tintOf(KestroBadgeVariant variant)
{
    switch (variant) {
    case KestroBadgeVariant::success:
        return TopBarButton::Tint::success;
    case KestroBadgeVariant::warning:
        return TopBarButton::Tint::warning;
    case KestroBadgeVariant::danger:
        return TopBarButton::Tint::danger;
    case KestroBadgeVariant::primary:
        return TopBarButton::Tint::primary;
    case KestroBadgeVariant::neutral:
        break;
    }
    return TopBarButton::Tint::neutral;
}

void connectTap(TopBarButton* button, const std::function<void()>& action, HapticKind haptic)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [button, action, haptic] {
        if (button->isSpinning() || !action) {
            return;
        }
        HapticFeedback::perform(haptic);
        action();
    });
}

} // namespace

TopBarButton::TopBarButton(const QString& objectName, QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

void TopBarButton::present(const QString& icon, const QString& text, Tint tint, int bubbleCount)
{
    if (_icon == icon && this->text() == text && _tint == tint && _bubbleCount == bubbleCount) {
        return;
    }
    _icon = icon;
    _tint = tint;
    _bubbleCount = bubbleCount;
    setText(text);
    setAccessibleName(text.isEmpty() ? toolTip() : text);
    updateGeometry();
    update();
}

void TopBarButton::setSpinning(bool isSpinning)
{
    if (_isSpinning == isSpinning) {
        return;
    }
    _isSpinning = isSpinning;
    setEnabled(!isSpinning);
    update();
    emit spinningChanged(isSpinning);
}

QFont TopBarButton::_font() const
{
    return AppTypography::labelMedium().font(UiScaleBuildContext::textScale(this));
}

QSize TopBarButton::sizeHint() const
{
    const int textWidth = text().isEmpty() ? 0 : QFontMetrics(_font()).horizontalAdvance(text()) + 8;
    const int bubbleWidth = _bubbleCount > 0 ? 26 : 0;
    const int width = text().isEmpty() && bubbleWidth == 0 ? buttonHeight : 24 + glyphSize + textWidth + bubbleWidth;
    return {width, buttonHeight};
}

QSize TopBarButton::minimumSizeHint() const
{
    return sizeHint();
}

void TopBarButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    const QColor tint = tintColor(colors, _tint);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(face, face.height() / 2, face.height() / 2);
    const bool isTinted = _tint != Tint::neutral;
    painter.fillPath(shape, isTinted ? ControlPainting::withOpacity(tint, 0.12) : colors.surface);
    if (isDown() || underMouse()) {
        painter.fillPath(shape, ControlPainting::withOpacity(colors.textPrimary, 0.05));
    }
    painter.setPen(QPen(isTinted ? ControlPainting::withOpacity(tint, 0.4) : colors.border, 1));
    painter.drawPath(shape);

    const bool isIconOnly = text().isEmpty() && _bubbleCount == 0;
    const double iconLeft = isIconOnly ? (width() - glyphSize) / 2.0 : 12;
    const QRectF iconBox(iconLeft, (height() - glyphSize) / 2.0, glyphSize, glyphSize);
    if (_isSpinning) {
        painter.setPen(QPen(tint, 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(iconBox.adjusted(3, 3, -3, -3), 90 * 16, -270 * 16);
    } else {
        AppIcons::paint(painter, iconBox, _icon, tint);
    }
    double x = iconBox.right() + 8;
    if (!text().isEmpty()) {
        painter.setFont(_font());
        painter.setPen(isTinted ? tint : colors.textPrimary);
        const int textWidth = QFontMetrics(_font()).horizontalAdvance(text());
        painter.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += textWidth + 6;
    }
    if (_bubbleCount > 0) {
        const QRectF bubble(x, (height() - 20) / 2.0, 20, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(bubble);
        QFont font = AppTypography::caption().font(UiScaleBuildContext::textScale(this));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(colors.surface);
        painter.drawText(bubble, Qt::AlignCenter, QString::number(_bubbleCount));
    }
}

RegisterTopBar::RegisterTopBar(RegisterTopBarController& controller, Actions actions, QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
    , _logo(new BrandMark(32, this))
    , _title(new ThemedLabel(RegisterTopBarModel::title, AppTypography::titleMedium(),
                             &KestroColorsExtension::textPrimary, this))
    , _staffBadge(new KestroBadge(QString(), KestroBadgeVariant::neutral, this))
    , _subtitle(new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, this))
    , _till(new TopBarButton(QStringLiteral("registerTillChip"), this))
    , _orders(new TopBarButton(QStringLiteral("registerOrdersChip"), this))
    , _syncBadge(new TopBarButton(QStringLiteral("registerSyncBadge"), this))
    , _display(new TopBarButton(QStringLiteral("registerDisplayPreferences"), this))
    , _syncSettings(new TopBarButton(QStringLiteral("registerSyncSettings"), this))
    , _printers(new TopBarButton(QStringLiteral("registerPrinters"), this))
    , _lock(new TopBarButton(QStringLiteral("registerLock"), this))
{
    setObjectName(QStringLiteral("registerTopBar"));
    setFixedHeight(RegisterLayout::topBarHeight);
    setAutoFillBackground(false);
    _staffBadge->setObjectName(QStringLiteral("registerStaffBadge"));
    _staffBadge->setIcon(AppIcons::icon(QStringLiteral("person")));
    _subtitle->setObjectName(QStringLiteral("registerSubtitle"));
    _subtitle->setMinimumWidth(40);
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
    for (TopBarButton* button : {_till, _orders, _syncBadge, _display, _syncSettings, _printers, _lock}) {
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
    _render(_controller.state());
}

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
    using Tint = TopBarButton::Tint;
    _staffBadge->setText(state.staffName);
    _staffBadge->setVisible(_isWide);
    _subtitle->setText(state.subtitle);
    _subtitle->setToolTip(state.subtitle);
    _till->present(QStringLiteral("point_of_sale"), _isWide ? state.tillText : QString(),
                   state.isTillOpen ? Tint::success : Tint::danger);
    _till->setToolTip(state.tillText);
    _orders->present(QStringLiteral("receipt_long"), _isWide ? QStringLiteral("Orders") : QString(),
                     state.hasUnpaidOrders ? Tint::warning : Tint::neutral,
                     state.hasUnpaidOrders ? state.unpaidOrdersCount : 0);
    _orders->setToolTip(QStringLiteral("Orders"));
    _syncBadge->present(state.syncBadge.icon, state.syncBadge.text, tintOf(state.syncBadge.variant));
    _display->present(QStringLiteral("tune"), QString(), Tint::neutral);
    _syncSettings->present(QStringLiteral("sync"), QString(), Tint::neutral);
    _syncSettings->setSpinning(state.isSyncingSettings);
    _syncSettings->setVisible(_isWide);
    _printers->present(QStringLiteral("print"), QString(), Tint::neutral);
    _printers->setVisible(_isWide);
    _lock->present(QStringLiteral("lock"), QString(), Tint::neutral);
}
