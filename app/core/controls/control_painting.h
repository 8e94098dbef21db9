#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Drawing pieces the common controls share.
namespace ControlPainting {

// color with its alpha multiplied by opacity.
QColor withOpacity(QColor color, double opacity);

// The icon at size × size logical pixels, every pixel painted in color (icons take
// the foreground colour of the control that shows them).
QPixmap tintedIcon(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio);

// A rounded "close" cross drawn in color, for the modal's close button.
QIcon roundedCloseIcon(const QColor& color, int size);

} // namespace ControlPainting
