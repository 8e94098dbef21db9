/*
 * Fills a fixed one-pixel-high widget with the theme's border colour, looked up at each paint so a
 * repaint follows the theme.
 */
#include "pos/presentation/screens/shift/till_divider.h"

#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>

TillDivider::TillDivider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TillDivider::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter(this).fillRect(rect(), KestroColorsBuildContext::colors(this).border);
}
