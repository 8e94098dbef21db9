#include "colour_reading.h"

#include "core/controls/control_painting.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// A foreground colour must cover a few pixels: one stray pixel (a corner of a
// border) is not what the text is drawn in.
constexpr int fewestForegroundPixels = 3;

// How far inside a widget's edge its face surely is: a rounded face may be
// inset by a fraction of a pixel and its edge blends over the next one.
constexpr double faceInset = 2;

// Whether the pixel at `point` lies on the pill inscribed in `widget` (corner
// radius half its shorter side) a little inside its edge: text and icons sit
// inside their padding, on it, while a rounded face leaves what is behind it
// showing outside it.
bool isOnFace(const QRect& widget, QPoint point)
{
    const QRectF face = QRectF(widget).adjusted(faceInset, faceInset, -faceInset, -faceInset);
    const double radius = std::min(face.width(), face.height()) / 2.0;
    const double dx = std::max(0.0, std::abs(point.x() + 0.5 - face.center().x()) - (face.width() / 2.0 - radius));
    const double dy = std::max(0.0, std::abs(point.y() + 0.5 - face.center().y()) - (face.height() / 2.0 - radius));
    return dx * dx + dy * dy <= radius * radius;
}

} // namespace

double ColourReading::contrast() const
{
    return ControlPainting::contrastRatio(foreground, background);
}

std::optional<ColourReading> readColours(const QImage& picture, const QRect& widget, const QRect& inView,
                                         const QList<QRect>& covered)
{
    // Pixels of every colour, and those of them inside the face.
    QHash<QRgb, int> counts;
    QHash<QRgb, int> onFace;
    const QRect inside = inView.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QPoint point(x, y);
            if (std::any_of(covered.begin(), covered.end(),
                            [point](const QRect& rect) { return rect.contains(point); })) {
                continue;
            }
            const QRgb colour = picture.pixel(point) | 0xFF000000;
            ++counts[colour];
            if (isOnFace(widget, point)) {
                ++onFace[colour];
            }
        }
    }
    if (counts.isEmpty()) {
        return std::nullopt;
    }
    QRgb background = counts.begin().key();
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        if (count.value() > counts.value(background)) {
            background = count.key();
        }
    }
    std::optional<QRgb> foreground;
    double strongest = 1;
    for (auto count = onFace.cbegin(); count != onFace.cend(); ++count) {
        const double contrast = ControlPainting::contrastRatio(QColor(count.key()), QColor(background));
        if (count.value() >= fewestForegroundPixels && contrast > strongest) {
            strongest = contrast;
            foreground = count.key();
        }
    }
    if (!foreground.has_value()) {
        return std::nullopt;
    }
    return ColourReading{QColor(*foreground), QColor(background)};
}
