/*
 * Paints a round logo, an icon on a filled circle, in a widget of fixed square size.
 */
#include "pos/presentation/components/brand_mark.h"

#include "core/theme/app_icons.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>

BrandMark::BrandMark(int size, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("brandMark"));
    setFixedSize(size, size);
}

void BrandMark::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Looked up at each paint, so a changed theme shows at the next repaint.
    painter.setBrush(KestroColorsBuildContext::colors(this).accentStrong);
    painter.drawEllipse(QRectF(rect()));
    // A fifth is cut from each side, leaving 60 percent: a size of 40 gives a 24-pixel icon.
    const QRectF icon = QRectF(rect()).adjusted(width() * 0.2, height() * 0.2, -width() * 0.2, -height() * 0.2);
    AppIcons::paint(painter, icon, QStringLiteral("point_of_sale"), Qt::white);
}
