#pragma once

#include <QColor>

class QImage;
class QRect;

namespace test {

// The colour of a text's stems inside `area` of `image`: the pixel that
// stands out most from `background`.
QColor strongestInk(const QImage& image, const QRect& area, const QColor& background);

} // namespace test
