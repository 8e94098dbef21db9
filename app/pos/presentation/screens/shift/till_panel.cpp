/*
 * Paints a rounded box behind whatever the panel holds, either plain or tinted by a colour role.
 * The setters only store a value and ask for a repaint.
 */
#include "pos/presentation/screens/shift/till_panel.h"

#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double cornerRadius = 14;
constexpr double tintAlpha = 0.10;

} // namespace

TillPanel::TillPanel(std::optional<KestroColorRole> tint, QWidget* parent)
    : QFrame(parent)
    , _tint(tint)
{
}

void TillPanel::setTint(std::optional<KestroColorRole> tint)
{
    // Two empty tints also compare equal, so clearing a plain panel does nothing.
    if (_tint == tint) {
        return;
    }
    _tint = tint;
    update();
}

void TillPanel::setBorderWidth(double width)
{
    _borderWidth = width;
    update();
}

void TillPanel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QColor fill = colors.surface;
    QColor border = colors.border;
    if (_tint) {
        // The role is a member pointer, resolved against the current theme's colours here and not
        // when it was set.
        const QColor tint = colors.*(*_tint);
        fill = KestroColorsExtension::lerpColor(colors.surface, tint, tintAlpha);
        border = tint;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the pen lies outside the path, so a border of 3 needs an inset of 1.5 to stay whole.
    const double inset = _borderWidth / 2;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, _borderWidth));
    painter.drawPath(path);
}
