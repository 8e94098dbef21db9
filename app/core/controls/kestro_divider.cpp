/*
 * Fixes one side of the widget at a pixel and lets the other expand, so painting needs no
 * orientation: it fills the whole rectangle with the border colour looked up at that moment.
 */
#include "core/controls/kestro_divider.h"

#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>

KestroDivider::KestroDivider(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void KestroDivider::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter(this).fillRect(rect(), KestroColorsBuildContext::colors(this).border);
}
