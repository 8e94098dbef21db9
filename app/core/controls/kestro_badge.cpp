/*
 * Paints a one-line pill with an optional tinted icon and a text that is elided when room runs
 * short. The setters store a value and ask for a repaint, and for a new layout too when the width
 * may change. Size hints, eliding and painting share the same padding and leading width, so the
 * room asked for is the room drawn in. Font and colours are looked up at each use, so a style
 * change needs no cached state refreshed.
 */
#include "core/controls/kestro_badge.h"

#include "core/controls/control_painting.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 4;
constexpr int iconSize = 12;
constexpr int iconGap = 4;

} // namespace

KestroBadge::KestroBadge(QString text, KestroBadgeVariant variant, QWidget* parent)
    : QWidget(parent)
    , _text(std::move(text))
    , _variant(variant)
{
    // Maximum lets a layout shrink the badge below its hint but not stretch it beyond.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString KestroBadge::text() const
{
    return _text;
}

void KestroBadge::setText(QString text)
{
    if (text == _text) {
        return;
    }
    _text = std::move(text);
    // The size hint depends on the text, so the layout must ask for it again before the repaint is
    // right.
    updateGeometry();
    update();
}

void KestroBadge::setIcon(QIcon icon)
{
    _icon = std::move(icon);
    updateGeometry();
    update();
}

KestroBadgeVariant KestroBadge::variant() const
{
    return _variant;
}

void KestroBadge::setVariant(KestroBadgeVariant variant)
{
    if (variant == _variant) {
        return;
    }
    // A variant changes colours only, so no new layout is needed.
    _variant = variant;
    update();
}

QString KestroBadge::visibleText() const
{
    const int available = width() - 2 * horizontalPadding - _leadingWidth();
    // With an icon and a width of 80, 80 - 20 - 16 leaves 44 for the text. A badge narrower than
    // its padding would give a negative width, hence the floor of 0.
    return QFontMetrics(_font()).elidedText(_text, Qt::ElideRight, std::max(0, available));
}

QSize KestroBadge::sizeHint() const
{
    // Rounded up, so a text 41.2 wide gets 42 and is not elided at its own hint.
    const int textWidth = qCeil(ControlPainting::textWidth(_font(), _text));
    return {2 * horizontalPadding + _leadingWidth() + textWidth,
            2 * verticalPadding + std::max(_textHeight(), iconSize)};
}

QSize KestroBadge::minimumSizeHint() const
{
    const int ellipsisWidth = QFontMetrics(_font()).horizontalAdvance(QStringLiteral("…"));
    return {2 * horizontalPadding + _leadingWidth() + ellipsisWidth, sizeHint().height()};
}

void KestroBadge::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const Colors colors = _colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Half a pixel in on each side keeps the border, one wide and centred on the path, wholly
    // inside the widget.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = face.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(face, radius, radius);
    painter.fillPath(pill, colors.background);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(pill);

    int x = horizontalPadding;
    if (!_icon.isNull()) {
        const QPixmap icon = ControlPainting::tintedIcon(_icon, iconSize, colors.foreground, devicePixelRatioF());
        painter.drawPixmap(QPointF(x, (height() - iconSize) / 2.0), icon);
        x += iconSize + iconGap;
    }
    // With an icon the text starts at 10 + 12 + 4 = 26. The rectangle's width must match the one
    // visibleText() elides for.
    ControlPainting::drawText(painter, QRectF(x, 0, width() - x - horizontalPadding, height()), _font(), visibleText(),
                              colors.foreground);
}

void KestroBadge::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

KestroBadge::Colors KestroBadge::_colors() const
{
    using ControlPainting::withOpacity;
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    switch (_variant) {
    case KestroBadgeVariant::success:
        return {colors.success, colors.successBackground, withOpacity(colors.success, 0.25)};
    case KestroBadgeVariant::warning:
        return {colors.warning, colors.warningBackground, withOpacity(colors.warning, 0.25)};
    case KestroBadgeVariant::danger:
        return {colors.danger, colors.dangerBackground, withOpacity(colors.danger, 0.25)};
    case KestroBadgeVariant::neutral:
        return {colors.textSecondary, colors.surfaceSubtle, colors.border};
    case KestroBadgeVariant::primary:
        return {colors.accent, withOpacity(colors.accent, 0.15), withOpacity(colors.accent, 0.35)};
    }
    // Reached only by a value outside the enumerators; it looks like neutral.
    return {colors.textSecondary, colors.surfaceSubtle, colors.border};
}

QFont KestroBadge::_font() const
{
    return AppTypography::caption().withWeight(700).font(UiScaleBuildContext::textScale(this));
}

int KestroBadge::_leadingWidth() const
{
    return _icon.isNull() ? 0 : iconSize + iconGap;
}

int KestroBadge::_textHeight() const
{
    return QFontMetrics(_font()).height();
}
