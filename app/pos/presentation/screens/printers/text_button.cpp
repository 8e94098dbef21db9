/*
 * Paints a label with an optional icon in a single theme colour, used for ink, highlight and frame
 * alike. The colour is kept as a role and looked up at each paint. Size hint and painting share
 * the same icon width and padding, so those must change together.
 */
#include "pos/presentation/screens/printers/text_button.h"

#include "core/controls/control_painting.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int textIconSize = 18;
constexpr int padding = 12;

} // namespace

TextButton::TextButton(const QString& label, KestroColorRole color, const QString& icon, QWidget* parent)
    : QAbstractButton(parent)
    , _color(color)
    , _icon(icon)
{
    setText(label);
    setFont(AppTypography::labelLarge().font());
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves, which the highlight in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
}

void TextButton::setOutlined(bool isOutlined)
{
    _isOutlined = isOutlined;
    update();
}

QSize TextButton::sizeHint() const
{
    const int iconWidth = _icon.isEmpty() ? 0 : textIconSize + 6;
    return {fontMetrics().horizontalAdvance(text()) + iconWidth + 2 * padding, 40};
}

void TextButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const QColor ink = KestroColorsBuildContext::colors(this).*_color;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half pixel inset keeps the 1 wide frame inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    if (isDown() || underMouse() || hasFocus()) {
        painter.fillPath(shape, ControlPainting::withOpacity(ink, 0.10));
    }
    if (_isOutlined) {
        painter.setPen(QPen(ink, 1));
        painter.drawPath(shape);
    }
    const int iconWidth = _icon.isEmpty() ? 0 : textIconSize + 6;
    const int contentWidth = iconWidth + fontMetrics().horizontalAdvance(text());
    // Outlined content is centred but starts no further left than the padding: width 200 with
    // content 84 starts at 58. Without an outline it starts at the padding, so the label stays put
    // however wide the button gets.
    double left = _isOutlined ? std::max(padding, (width() - contentWidth) / 2) : padding;
    if (!_icon.isEmpty()) {
        AppIcons::paint(painter, QRectF(left, (height() - textIconSize) / 2.0, textIconSize, textIconSize), _icon, ink);
        left += textIconSize + 6;
    }
    painter.setPen(ink);
    painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
