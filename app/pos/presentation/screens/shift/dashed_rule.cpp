/*
 * Paints a one-pixel-high dashed line over the widget's width, with the number of dashes taken
 * from the thermal slip's own count.
 */
#include "pos/presentation/screens/shift/dashed_rule.h"

#include "core/theme/kestro_colors_build_context.h"
#include "pos/presentation/screens/shift/thermal_slip.h"

#include <QPainter>

namespace {

constexpr double dashLength = 4;

} // namespace

DashedRule::DashedRule(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DashedRule::sizeHint() const
{
    return {100, 1};
}

void DashedRule::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const int dashes = ThermalSlip::dashCount(width());
    if (dashes < 1) {
        return;
    }
    QPainter painter(this);
    const QColor color = KestroColorsBuildContext::colors(this).border;
    // Evenly spread: the first dash at the left edge, the last at the right.
    const double step = dashes > 1 ? (width() - dashLength) / (dashes - 1) : 0;
    // At width 100 with 12 dashes the step is 96 / 11, about 8.73, so the last dash starts at 96
    // and ends at 100. A single dash has step 0 and sits at the left edge.
    for (int dash = 0; dash < dashes; ++dash) {
        painter.fillRect(QRectF(dash * step, 0, dashLength, 1), color);
    }
}
