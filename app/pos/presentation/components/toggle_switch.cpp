/*
 * Draws a checkable button as a switch of fixed size; QAbstractButton keeps the checked state and
 * handles the input, and painting only reads it.
 */
#include "pos/presentation/components/toggle_switch.h"

#include "core/controls/control_painting.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize ToggleSwitch::sizeHint() const
{
    return {46, 26};
}

void ToggleSwitch::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the 1-pixel outline inside the widget: 46 by 26 leaves a track of 44 by 24.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    painter.setPen(isChecked() ? Qt::NoPen : QPen(colors.border, 1));
    painter.setBrush(isChecked() ? colors.accent : colors.surfaceSubtle);
    painter.drawRoundedRect(track, radius, radius);
    // Leaves a gap of 3 on each side: a track 24 high gives a knob of 18, with its left edge at 4
    // when off and 24 when on.
    const double knob = track.height() - 6;
    const double left = isChecked() ? track.right() - 3 - knob : track.left() + 3;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? QColor(Qt::white) : colors.textMuted);
    painter.drawEllipse(QRectF(left, track.top() + 3, knob, knob));
    // Drawn last so that the focus ring lies over the track's own edge.
    if (hasFocus()) {
        painter.setPen(QPen(ControlPainting::withOpacity(colors.accent, 0.5), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track, radius, radius);
    }
}
