/*
 * Paints a rounded, outlined box behind a padded column that callers fill. The look affects
 * painting only: changing it repaints the card and leaves the margins alone.
 */
#include "pos/presentation/screens/printers/surface_card.h"

#include "core/controls/control_painting.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

SurfaceCard::SurfaceCard(QWidget* parent)
    : QWidget(parent)
    , _column(new QVBoxLayout(this))
{
    _column->setContentsMargins(16, 14, 16, 14);
    _column->setSpacing(12);
}

void SurfaceCard::setLook(const Look& look)
{
    _look = look;
    update();
}

QBoxLayout* SurfaceCard::column() const
{
    return _column;
}

void SurfaceCard::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    using ControlPainting::withOpacity;
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the path is moved in by half the outline: a width of 2
    // gives an inset of 1, and the stroke covers 0 to 2 instead of being clipped at the edge.
    const double inset = _look.outlineWidth / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), _look.radius, _look.radius);
    painter.fillPath(shape, withOpacity(colors.*_look.fill, _look.fillOpacity));
    painter.setPen(QPen(withOpacity(colors.*_look.outline, _look.outlineOpacity), _look.outlineWidth));
    painter.drawPath(shape);
}
