/*
 * Lays out, measures and paints text cut to a limited number of lines. Painting, visibleLines and
 * heightForWidth all take their lines from _linesFor, which works them out afresh for the given
 * width, so the height asked for fits the lines drawn at that width. Nothing is cached, so a new
 * text or font needs no reset here.
 */
#include "core/controls/elided_label.h"

#include "core/controls/control_painting.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

ElidedLabel::ElidedLabel(const QString& text, TextStyle style, KestroColorRole color, int maxLines, QWidget* parent)
    : ThemedLabel(text, std::move(style), color, parent)
    , _maxLines(std::max(1, maxLines))
{
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList ElidedLabel::visibleLines() const
{
    return _linesFor(contentsRect().width());
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int lineWidth = static_cast<int>(std::ceil(ControlPainting::textWidth(font(), text())));
    // Asks for the whole text on one line, rounded up so that a fraction of a pixel does not cut
    // it. The height for narrower widths comes from heightForWidth.
    return {lineWidth + margins.left() + margins.right(), fontMetrics().lineSpacing() + _verticalMargins()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    const int ellipsisWidth = fontMetrics().horizontalAdvance(QStringLiteral("…"));
    return {ellipsisWidth + margins.left() + margins.right(), fontMetrics().lineSpacing() + _verticalMargins()};
}

bool ElidedLabel::hasHeightForWidth() const
{
    return true;
}

int ElidedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const auto lines = static_cast<int>(_linesFor(width - margins.left() - margins.right()).size());
    // Two lines at a spacing of 20 with margins of 4 above and below give 48. An empty text still
    // takes the height of one line.
    return std::max(1, lines) * fontMetrics().lineSpacing() + _verticalMargins();
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const QRect box = contentsRect();
    const QStringList lines = _linesFor(box.width());
    const int lineHeight = fontMetrics().lineSpacing();
    const auto blockHeight = static_cast<int>(lines.size()) * lineHeight;
    // The lines stand in the middle of the label's height, each placed across
    // as the label aligns its text.
    int top = box.top() + (box.height() - blockHeight) / 2;
    QPainter painter(this);
    const QColor color = KestroColorsBuildContext::colors(this).*colorRole();
    for (const QString& line : lines) {
        // A line measured slightly wider than the box counts as the box's width, so it does not
        // start left of the box.
        const double width = std::min<double>(ControlPainting::textWidth(font(), line), box.width());
        double left = box.left();
        if (alignment() & Qt::AlignHCenter) {
            left += (box.width() - width) / 2;
        } else if (alignment() & Qt::AlignRight) {
            left = box.right() + 1 - width;
        }
        ControlPainting::drawText(painter, QRectF(left, top, width, lineHeight), font(), line, color);
        top += lineHeight;
    }
}

QStringList ElidedLabel::_linesFor(int textWidth) const
{
    const QString shown = text();
    if (shown.isEmpty() || textWidth <= 0) {
        return {};
    }
    // Every line but the last as the text wraps; the last takes the rest of
    // the text, cut where it runs past the width.
    QStringList lines;
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int rest = 0;
    // With a maximum of 1 this loop does not run, and the whole text goes to the elided last line.
    while (lines.size() < _maxLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(textWidth);
        lines.append(shown.mid(line.textStart(), line.textLength()).trimmed());
        // Counts from the untrimmed line, so the space dropped at the wrap is still skipped.
        rest = line.textStart() + line.textLength();
    }
    layout.endLayout();
    const QString last = shown.mid(rest).trimmed();
    // Nothing is left when the text fitted in the earlier lines, and no blank line is added.
    if (!last.isEmpty()) {
        lines.append(fontMetrics().elidedText(last, Qt::ElideRight, textWidth));
    }
    return lines;
}

int ElidedLabel::_verticalMargins() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom();
}
