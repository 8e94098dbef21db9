#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

class QAbstractButton;
class QWidget;
class QPainter;
class QPainterPath;
class QRectF;

// Drawing pieces the common controls share.
namespace ControlPainting {

// Whether text holds a symbol that drawText draws as an icon.
bool hasSymbolIcons(const QString& text);

// The width of text in font, as drawText draws it.
double textWidth(const QFont& font, const QString& text);

// Draws text on one line at the left of box, centred in its height. The few
// symbols a screen's text holds that the bundled font has no glyph for (✓ and
// →) are drawn as icons of the icon font at the text's size, so no second
// font family ever shows.
void drawText(QPainter& painter, const QRectF& box, const QFont& font, const QString& text, const QColor& color);

// color with its alpha multiplied by opacity.
QColor withOpacity(QColor color, double opacity);

// The icon at size × size logical pixels, every pixel painted in color (icons take
// the foreground colour of the control that shows them).
QPixmap tintedIcon(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio);

// The contrast ratio of two opaque colours as the accessibility rules define
// it: 1 for equal colours, 21 for black on white.
double contrastRatio(const QColor& first, const QColor& second);

// Black or white, whichever reads better on fill (the higher contrast ratio).
QColor readableOn(const QColor& fill);

// Gives input's hint (its placeholder text) the colour hint. The style sheet
// gives an input a palette of its own each time it polishes it, with the hint
// in a shade of the text colour, so this goes on again after every polish.
void setHintColour(QWidget& input, const QColor& hint);

// How a painted button answers the finger and the keyboard, over its own shape:
// a light veil of the text colour while hovered or pressed, and a ring in the
// strong accent while it has focus that came from the keyboard.
void paintPressFeedback(QPainter& painter, const QPainterPath& shape, const QAbstractButton& button,
                        const KestroColorsExtension& colors);

} // namespace ControlPainting
