/*
 * Measures and draws text in which a few symbols become icons, and works out colours for controls.
 * Both textWidth and drawText cut the text with runsOf and size icons with iconSideFor, so a
 * measured width matches what is drawn; a change to one must reach the other. The colour half
 * builds readableOn on contrastRatio, which rests on luminance. Nothing here keeps state between
 * calls.
 */
#include "core/controls/control_painting.h"

#include "core/theme/app_icons.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The relative luminance of a colour, as contrast ratios are worked out. The
// channels are read in double precision (redF() and the like are floats), so
// an 8-bit channel reads exactly as its value over 255.
double luminance(const QColor& color)
{
    // Undoes the sRGB curve, which is linear near black and a power above. An 8-bit 128 is stored
    // as 128 × 257 = 32896, and 32896 / 65535 is exactly 128 / 255.
    const auto channel = [](quint16 stored) {
        const double value = stored / 65535.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QRgba64 rgb = color.rgba64();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

// The symbols the bundled font lacks, and the icons drawn in their place.
QString iconForSymbol(QChar symbol)
{
    switch (symbol.unicode()) {
    case 0x2713:
        return QStringLiteral("check");
    case 0x2192:
        return QStringLiteral("arrow_forward");
    case 0x2139:
        return QStringLiteral("info");
    default:
        // An empty name means that the font draws the character itself.
        return {};
    }
}

// The text cut into runs: plain text, or one symbol drawn as an icon.
struct TextRun {
    // Exactly one of the two is filled; an empty icon marks a plain run.
    QString text;
    QString icon;
};

// Cuts "Pay → now" into "Pay ", the icon arrow_forward and " now". Empty plain runs are not added,
// so an empty text gives no runs.
QList<TextRun> runsOf(const QString& text)
{
    QList<TextRun> runs;
    QString plain;
    for (const QChar character : text) {
        // The emoji form's selector after a symbol: the icon stands for both.
        if (character.unicode() == 0xFE0F) {
            continue;
        }
        const QString icon = iconForSymbol(character);
        if (icon.isEmpty()) {
            plain += character;
            continue;
        }
        if (!plain.isEmpty()) {
            runs.append({plain, {}});
            plain.clear();
        }
        runs.append({{}, icon});
    }
    if (!plain.isEmpty()) {
        runs.append({plain, {}});
    }
    return runs;
}

double iconSideFor(const QFontMetricsF& metrics)
{
    // An icon is a square as high as the font's ascent, so it grows with the text.
    return metrics.ascent();
}

} // namespace

QColor ControlPainting::withOpacity(QColor color, double opacity)
{
    // Scales the alpha already there: 0.5 at opacity 0.5 becomes 0.25.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

bool ControlPainting::hasSymbolIcons(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar character) { return !iconForSymbol(character).isEmpty(); });
}

double ControlPainting::textWidth(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    double width = 0;
    for (const TextRun& run : runsOf(text)) {
        width += run.icon.isEmpty() ? metrics.horizontalAdvance(run.text) : iconSideFor(metrics);
    }
    return width;
}

// Only the left edge and the vertical centre of box are used. Text wider than box runs on past its
// right edge, so the caller must shorten or scale it first.
void ControlPainting::drawText(QPainter& painter, const QRectF& box, const QFont& font, const QString& text,
                               const QColor& color)
{
    const QFontMetricsF metrics(font);
    // Puts the middle of ascent plus descent on the centre. With centre 10, ascent 12 and descent
    // 4 the baseline is 14, and the text spans 2 to 18.
    const double baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2.0;
    double x = box.left();
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    for (const TextRun& run : runsOf(text)) {
        if (run.icon.isEmpty()) {
            painter.drawText(QPointF(x, baseline), run.text);
            x += metrics.horizontalAdvance(run.text);
            continue;
        }
        const double side = iconSideFor(metrics);
        AppIcons::paint(painter, QRectF(x, box.center().y() - side / 2.0, side, side), run.icon, color);
        x += side;
    }
    painter.restore();
}

double ControlPainting::contrastRatio(const QColor& first, const QColor& second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter. White against
    // black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ControlPainting::readableOn(const QColor& fill)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // On the grey 128, 128, 128 the luminance is about 0.216: black scores about 5.3 and white
    // about 3.9, so black wins. A tie also goes to black.
    return contrastRatio(black, fill) >= contrastRatio(white, fill) ? black : white;
}

void ControlPainting::setHintColour(QWidget& input, const QColor& hint)
{
    QPalette palette = input.palette();
    // Setting a palette sends the input a change event, so an unchanged hint stops here.
    if (palette.color(QPalette::PlaceholderText) == hint) {
        return;
    }
    palette.setColor(QPalette::PlaceholderText, hint);
    input.setPalette(palette);
}

void ControlPainting::paintPressFeedback(QPainter& painter, const QPainterPath& shape, const QAbstractButton& button,
                                         const KestroColorsExtension& colors)
{
    if (!button.isEnabled()) {
        return;
    }
    // Pressed wins over hovered, so the two veils never add up.
    if (button.isDown()) {
        painter.fillPath(shape, withOpacity(colors.textPrimary, 0.12));
    } else if (button.underMouse()) {
        painter.fillPath(shape, withOpacity(colors.textPrimary, 0.06));
    }
    // Only focus that came from the keyboard is drawn; a tap does not ring the button.
    if (button.hasFocus() && button.window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // The caller's pen and brush must survive the ring.
        painter.save();
        painter.setPen(QPen(colors.accentStrong, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        painter.restore();
    }
}

QPixmap ControlPainting::tintedIcon(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio)
{
    QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
    // A painter cannot open a null pixmap, so an icon without an image is returned as it came.
    if (pixmap.isNull()) {
        return pixmap;
    }
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha of the pixels already there and replaces their colour, so the
    // icon's shape and soft edges remain.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}
