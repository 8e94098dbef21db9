/*
 * Draws an open arc whose start angle comes from a looping animation. Showing the widget starts
 * the animation and hiding it stops it, so a hidden spinner causes no ticks or repaints. Each tick
 * only requests a repaint; the angle is read from the animation at paint time.
 */
#include "core/controls/kestro_spinner.h"

#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int turnMs = 900;
constexpr int arcDegrees = 270;

} // namespace

// The stroke grows with the size but never starts below 2: a size of 36 gives 4, while 16 would
// give about 1.8 and gets 2.
KestroSpinner::KestroSpinner(int size, KestroColorRole color, QWidget* parent)
    : QWidget(parent)
    , _color(color)
    , _strokeWidth(std::max(2.0, size / 9.0))
    , _turn(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    // Only a mark: a tap on it belongs to the control it sits in.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Loading"));
    _turn->setStartValue(0.0);
    _turn->setEndValue(360.0);
    _turn->setDuration(turnMs);
    _turn->setLoopCount(-1);
    // The overload without arguments is chosen explicitly because update has several; the animated
    // value is dropped here.
    connect(_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void KestroSpinner::setColorRole(KestroColorRole color)
{
    if (color != _color) {
        _color = color;
        update();
    }
}

void KestroSpinner::setFixedColor(QColor color)
{
    if (color != _fixedColor) {
        _fixedColor = std::move(color);
        update();
    }
}

void KestroSpinner::setStrokeWidth(double width)
{
    _strokeWidth = width;
    update();
}

void KestroSpinner::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const QColor color = _fixedColor.isValid() ? _fixedColor : KestroColorsBuildContext::colors(this).*_color;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, _strokeWidth, Qt::SolidLine, Qt::RoundCap));
    // The pen is centred on the arc's path, so half its width is kept free to avoid clipping at
    // the edges.
    const double inset = _strokeWidth / 2;
    // Negated below to turn clockwise: an angle of 90 becomes a start of -1440.
    const double angle = _turn->state() == QAbstractAnimation::Running ? _turn->currentValue().toDouble() : 0.0;
    // Qt measures arcs in sixteenths of a degree, counter-clockwise.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), int(-angle * 16), arcDegrees * 16);
}

void KestroSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _turn->start();
}

void KestroSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    _turn->stop();
}
