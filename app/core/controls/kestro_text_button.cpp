/*
 * Paints a line of text and an optional icon in a single ink, without any native button look. The
 * size hint and the paint code share the same font and icon width, so a button at its hinted size
 * shows its whole label. Setters act only on a real change, and the painting elides the text when
 * the button is given less room.
 */
#include "core/controls/kestro_text_button.h"

#include "core/controls/control_painting.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int padding = 12;
constexpr int glyphSide = 18;
constexpr int iconGap = 6;
constexpr double cornerRadius = 10;

} // namespace

KestroTextButton::KestroTextButton(const QString& text, KestroColorRole color, QString iconName, QWidget* parent)
    : QAbstractButton(parent)
    , _color(color)
    , _iconName(std::move(iconName))
{
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KestroTextButton::setColorRole(KestroColorRole color)
{
    if (color != _color) {
        _color = color;
        update();
    }
}

void KestroTextButton::setIconName(QString iconName)
{
    // An icon appearing or going away changes the width, so the layout is told as well; the colour
    // and outline setters need only a repaint.
    if (iconName != _iconName) {
        _iconName = std::move(iconName);
        updateGeometry();
        update();
    }
}

void KestroTextButton::setOutlined(bool isOutlined)
{
    if (isOutlined != _isOutlined) {
        _isOutlined = isOutlined;
        update();
    }
}

void KestroTextButton::setIconAfterText(bool isAfter)
{
    if (isAfter != _isIconAfterText) {
        _isIconAfterText = isAfter;
        update();
    }
}

// A label 60 wide with an icon asks for 60 + 24 + 24 = 108. One 10 wide without an icon would need
// 34 and is raised to 44.
QSize KestroTextButton::sizeHint() const
{
    const int textWidth = QFontMetrics(_labelFont()).horizontalAdvance(text());
    return {std::max(minimumHeight, textWidth + _iconWidth() + 2 * padding), minimumHeight};
}

// Equal to the hint, so a layout that respects minimum sizes does not squeeze the label.
QSize KestroTextButton::minimumSizeHint() const
{
    return sizeHint();
}

void KestroTextButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    const QColor ink = isEnabled() ? colors.*_color : colors.textMuted;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    ControlPainting::paintPressFeedback(painter, shape, *this, colors);
    if (_isOutlined) {
        painter.setPen(QPen(ink, 1));
        painter.drawPath(shape);
    }
    const QFont font = _labelFont();
    const int contentWidth = _iconWidth() + QFontMetrics(font).horizontalAdvance(text());
    // Outlined content is centred but never starts before the padding: at width 160 with content
    // 84 wide it starts at 38. Without an outline it starts at 12.
    double left = _isOutlined ? std::max(padding, (width() - contentWidth) / 2) : padding;
    // Moves the left edge past the icon and its gap, so a label painted afterwards starts in the
    // right place.
    const auto paintIcon = [&] {
        AppIcons::paint(painter, QRectF(left, (height() - glyphSide) / 2.0, glyphSide, glyphSide), _iconName, ink);
        left += glyphSide + iconGap;
    };
    if (!_iconName.isEmpty() && !_isIconAfterText) {
        paintIcon();
    }
    painter.setFont(font);
    painter.setPen(ink);
    // An icon before the text has already moved the left edge; one after it still needs its space
    // set aside. At width 108 both cases leave 66: 108 - 36 - 6, or 108 - 12 - 6 - 24.
    const int textRoom = int(width() - left - padding / 2) - (_isIconAfterText ? _iconWidth() : 0);
    const QString shown = QFontMetrics(font).elidedText(text(), Qt::ElideRight, textRoom);
    painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (!_iconName.isEmpty() && _isIconAfterText) {
        // Uses the width of the text as drawn, so the icon follows an elided label closely.
        left += QFontMetrics(font).horizontalAdvance(shown) + iconGap;
        paintIcon();
    }
}

void KestroTextButton::changeEvent(QEvent* event)
{
    // A new theme or text scale reaches the button as a style change.
    if (event->type() == QEvent::StyleChange) {
        // The font depends on the text scale, so the hint may have changed along with the look.
        updateGeometry();
        update();
    }
    QAbstractButton::changeEvent(event);
}

QFont KestroTextButton::_labelFont() const
{
    return AppTypography::labelLarge().withWeight(700).font(UiScaleBuildContext::textScale(this));
}

// Includes the gap to the text and is 0 without an icon, which lets measuring and centring add it
// unconditionally.
int KestroTextButton::_iconWidth() const
{
    return _iconName.isEmpty() ? 0 : glyphSide + iconGap;
}
