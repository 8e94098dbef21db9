#include "core/controls/control_painting.h"

#include <QPainter>
#include <QPen>

QColor ControlPainting::withOpacity(QColor color, double opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QPixmap ControlPainting::tintedIcon(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio)
{
    QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
    if (pixmap.isNull()) {
        return pixmap;
    }
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

QIcon ControlPainting::roundedCloseIcon(const QColor& color, int size)
{
    constexpr qreal scale = 2.0; // drawn at twice the size so it stays crisp on dense screens
    QPixmap pixmap(QSize(size, size) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, size / 11.0, Qt::SolidLine, Qt::RoundCap));
    const qreal inset = size * 0.27;
    painter.drawLine(QPointF(inset, inset), QPointF(size - inset, size - inset));
    painter.drawLine(QPointF(size - inset, inset), QPointF(inset, size - inset));
    painter.end();
    return QIcon(pixmap);
}
