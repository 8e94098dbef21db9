/*
 * Paints a checkable button as a track and a knob, both derived from the checked and enabled
 * states on each repaint. Toggling, keyboard handling and signals come from QAbstractButton; the
 * knob moves at once, without animation.
 */
#include "core/controls/kestro_switch.h"

#include "core/controls/control_painting.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int trackWidth = 46;
constexpr int trackHeight = 26;
constexpr int knobInset = 3;

} // namespace

KestroSwitch::KestroSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
}

QSize KestroSwitch::sizeHint() const
{
    // Larger than the drawn track, giving a target of 54 by 44. The constructor fixes the widget
    // to this size.
    return {trackWidth + 8, 44};
}

void KestroSwitch::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in the target: the track starts at x 4 and y 9.
    const QRectF track((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const double radius = track.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    const QColor on = isEnabled() ? colors.accent : colors.textMuted;
    painter.fillPath(shape, isChecked() ? on : colors.surfaceSubtle);
    if (!isChecked()) {
        painter.setPen(QPen(colors.textMuted, 1));
        painter.drawPath(shape);
    }
    ControlPainting::paintPressFeedback(painter, shape, *this, colors);
    // The knob is 26 - 6 = 20 across. Its left edge is at 4 + 3 = 7 while off and at 50 - 3 - 20 =
    // 27 while on.
    const double knob = track.height() - 2 * knobInset;
    const double left = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? ControlPainting::readableOn(on) : colors.textSecondary);
    painter.drawEllipse(QRectF(left, track.top() + knobInset, knob, knob));
}
