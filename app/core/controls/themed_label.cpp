#include "core/controls/themed_label.h"

#include "core/controls/control_painting.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"

#include <QEvent>
#include <QPainter>

ThemedLabel::ThemedLabel(const QString& text, TextStyle style, KestroColorRole color, QWidget* parent)
    : QLabel(text, parent)
    , _style(std::move(style))
    , _color(color)
{
    setTextFormat(Qt::PlainText);
    _applyFont();
}

KestroColorRole ThemedLabel::colorRole() const
{
    return _color;
}

void ThemedLabel::setColorRole(KestroColorRole color)
{
    if (color != _color) {
        _color = color;
        update();
    }
}

void ThemedLabel::changeEvent(QEvent* event)
{
    // A theme or text scale put on an ancestor reaches the label as a style change.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange) {
        _applyFont();
    }
    QLabel::changeEvent(event);
}

void ThemedLabel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // Drawn here rather than through the palette: the theme's style sheet gives
    // every widget the primary text colour, which a label's palette cannot override.
    QPainter painter(this);
    painter.setFont(font());
    const QColor color = KestroColorsBuildContext::colors(this).*_color;
    // A wrapped label whose text fits on one line is drawn as one line too.
    if (ControlPainting::hasSymbolIcons(text())) {
        const double lineWidth = ControlPainting::textWidth(font(), text());
        if (!wordWrap() || lineWidth <= contentsRect().width()) {
            _drawLineWithSymbols(painter, color, lineWidth);
            return;
        }
    }
    painter.setPen(color);
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    painter.drawText(contentsRect(), flags, text());
}

void ThemedLabel::_drawLineWithSymbols(QPainter& painter, const QColor& color, double width)
{
    const QRectF box = contentsRect();
    double left = box.left();
    if (alignment() & Qt::AlignHCenter) {
        left += (box.width() - width) / 2;
    } else if (alignment() & Qt::AlignRight) {
        left = box.right() - width;
    }
    ControlPainting::drawText(painter, QRectF(left, box.top(), width, box.height()), font(), text(), color);
}

void ThemedLabel::_applyFont()
{
    const QFont wanted = _style.font(UiScaleBuildContext::textScale(this));
    if (font() != wanted) {
        setFont(wanted);
    }
}
