/*
 * Scans an area pixel by pixel for the colour with the highest contrast to the background.
 */
#include "support/ink.h"

#include "core/controls/control_painting.h"

#include <QImage>
#include <QRect>

namespace test {

QColor strongestInk(const QImage& image, const QRect& area, const QColor& background)
{
    // An empty area returns the background itself. Of equally strong pixels the first wins, going
    // row by row from the top left.
    QColor strongest = background;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (ControlPainting::contrastRatio(pixel, background)
                > ControlPainting::contrastRatio(strongest, background)) {
                strongest = pixel;
            }
        }
    }
    return strongest;
}

} // namespace test
