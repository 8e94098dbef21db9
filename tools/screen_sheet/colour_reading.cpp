#include "colour_reading.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

double linear(int channel)
{
    const double value = channel / 255.0;
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

// A foreground colour must cover a few pixels: one stray pixel (a corner of a
// border) is not what the text is drawn in.
constexpr int fewestForegroundPixels = 3;

} // namespace

double contrastRatio(const QColor& first, const QColor& second)
{
    const double lighter = std::max(luminance(first), luminance(second));
    const double darker = std::min(luminance(first), luminance(second));
    return (lighter + 0.05) / (darker + 0.05);
}

double ColourReading::contrast() const
{
    return contrastRatio(foreground, background);
}

std::optional<ColourReading> readColours(const QImage& picture, const QRect& area, const QList<QRect>& covered)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QPoint point(x, y);
            if (std::none_of(covered.begin(), covered.end(),
                             [point](const QRect& rect) { return rect.contains(point); })) {
                ++counts[picture.pixel(point) | 0xFF000000];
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
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        const double contrast = contrastRatio(QColor(count.key()), QColor(background));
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
