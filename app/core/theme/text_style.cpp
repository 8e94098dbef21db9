/*
 * Turns a text style into a QFont and makes changed copies, leaving the original as it was.
 */
#include "core/theme/text_style.h"

QFont TextStyle::font(double textScale) const
{
    QFont result(fontFamily);
    // Qt needs a pixel size above 0, hence the floor of 1. Size 11 at scale 1.25 is 13.75, so 14
    // pixels.
    result.setPixelSize(qMax(1, qRound(fontSize * textScale)));
    result.setWeight(static_cast<QFont::Weight>(fontWeight));
    result.setItalic(isItalic);
    if (letterSpacing.has_value()) {
        result.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing * textScale);
    }
    return result;
}

TextStyle TextStyle::withWeight(int weight) const
{
    TextStyle result = *this;
    result.fontWeight = weight;
    return result;
}

TextStyle TextStyle::italic() const
{
    TextStyle result = *this;
    result.isItalic = true;
    return result;
}

TextStyle TextStyle::withColor(std::optional<QColor> newColor) const
{
    TextStyle result = *this;
    result.color = std::move(newColor);
    return result;
}
