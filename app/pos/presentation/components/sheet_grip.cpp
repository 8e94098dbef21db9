/*
 * Paints a bar of fixed size, asking the given function for its colour on each paint instead of
 * storing one.
 */
#include "pos/presentation/components/sheet_grip.h"

#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>

SheetGrip::SheetGrip(QSize size, Colour colour, QWidget* parent)
    : QWidget(parent)
    , _colour(std::move(colour))
{
    setFixedSize(size);
}

QColor SheetGrip::border(const KestroColorsExtension& colors)
{
    return colors.border;
}

void SheetGrip::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_colour(KestroColorsBuildContext::colors(this)));
    // Half the height turns both ends into semicircles: a bar 4 high gets radius 2.
    const double radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
