/*
 * Draws a selectable button entirely by hand: a rounded box with an optional icon and a label
 * centred as one group. The selected state is the chip's own flag, set by its owner through the
 * setter; a click does not change it here. Sizing and painting share one font helper, so the
 * measured text is the text drawn.
 */
#include "pos/presentation/screens/shift/till_chip.h"

#include "core/theme/kestro_colors_build_context.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int chipHeight = 44;
constexpr int horizontalPadding = 16;
constexpr int iconPixels = 20;
constexpr double tintAlpha = 0.12;

} // namespace

TillChip::TillChip(const QString& text, KestroColorRole role, Look look, QWidget* parent)
    : QAbstractButton(parent)
    , _role(role)
    , _look(look)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool TillChip::isSelected() const
{
    return _isSelected;
}

void TillChip::setSelected(bool selected)
{
    // Setting the state it already has costs no repaint.
    if (_isSelected == selected) {
        return;
    }
    _isSelected = selected;
    update();
}

void TillChip::setRole(KestroColorRole role)
{
    _role = role;
    update();
}

QSize TillChip::sizeHint() const
{
    // The 8 is the gap between icon and text. A label 60 wide with an icon asks for 60 + 28 + 32 =
    // 120 by 44. The paint code repeats this icon width, so change both together.
    const int iconWidth = icon().isNull() ? 0 : iconPixels + 8;
    return {QFontMetrics(_labelFont()).horizontalAdvance(text()) + iconWidth + 2 * horizontalPadding, chipHeight};
}

QSize TillChip::minimumSizeHint() const
{
    return sizeHint();
}

QFont TillChip::_labelFont() const
{
    QFont labelFont = font();
    labelFont.setPixelSize(15);
    // The weight depends on the selection, so the same text can measure wider once selected.
    labelFont.setWeight(_isSelected ? QFont::Bold : QFont::Medium);
    return labelFont;
}

void TillChip::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    const QColor role = colors.*_role;
    QColor fill = colors.surfaceSubtle;
    QColor border = colors.border;
    QColor label = colors.textPrimary;
    double borderWidth = 1;
    if (_isSelected && _look == Look::filled) {
        fill = role;
        border = role;
        label = Qt::white;
    } else if (_isSelected) {
        // Mixes a little of the role into the surface, giving an opaque tint that follows the
        // theme.
        fill = KestroColorsExtension::lerpColor(colors.surface, role, tintAlpha);
        border = role;
        label = role;
        borderWidth = 2;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so moving in by half its width keeps the whole border inside
    // the widget: 1 for the selected border of 2.
    const double inset = borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    painter.fillPath(path, isEnabled() ? fill : fill.lighter(105));
    painter.setPen(QPen(border, borderWidth));
    painter.drawPath(path);

    painter.setFont(_labelFont());
    const int textWidth = QFontMetrics(_labelFont()).horizontalAdvance(text());
    const int iconWidth = icon().isNull() ? 0 : iconPixels + 8;
    // Centres icon and text together: in a width of 200, a text of 60 with an icon starts at (200
    // - 60 - 28) / 2 = 56, and its text at 84.
    const double left = (width() - textWidth - iconWidth) / 2.0;
    if (!icon().isNull()) {
        const QRect iconBox(static_cast<int>(left), (height() - iconPixels) / 2, iconPixels, iconPixels);
        icon().paint(&painter, iconBox);
    }
    painter.setPen(label);
    painter.drawText(QRectF(left + iconWidth, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
