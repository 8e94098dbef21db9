#include "pos/presentation/screens/printers/text_button.h"

#include "core/controls/control_painting.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QPainterPath>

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
    setAttribute(Qt::WA_Hover);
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
    if (isDown() || underMouse() || hasFocus()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, ControlPainting::withOpacity(ink, 0.10));
    }
    double left = padding;
    if (!_icon.isEmpty()) {
        AppIcons::paint(painter, QRectF(left, (height() - textIconSize) / 2.0, textIconSize, textIconSize), _icon, ink);
        left += textIconSize + 6;
    }
    painter.setPen(ink);
    painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
