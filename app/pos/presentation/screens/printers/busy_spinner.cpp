/*
 * Draws a three-quarter ring that an endless animation turns. The animation stores each new angle
 * and asks for a repaint, and it runs just while the widget is shown.
 */
#include "pos/presentation/screens/printers/busy_spinner.h"

#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>

#include <QVariantAnimation>
#include <algorithm>

BusySpinner::BusySpinner(int size, KestroColorRole color, QWidget* parent)
    : QWidget(parent)
    , _color(color)
    , _turn(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    // One full turn takes 900 ms, and a loop count of -1 repeats it until stop.
    _turn->setStartValue(0.0);
    _turn->setEndValue(360.0);
    _turn->setDuration(900);
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _angle = value.toDouble();
        update();
    });
}

void BusySpinner::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 16 px spinner gets the minimum pen of 2, a 40 px one gets 5.
    const double pen = std::max(2.0, width() / 8.0);
    painter.setPen(QPen(KestroColorsBuildContext::colors(this).*_color, pen, Qt::SolidLine, Qt::RoundCap));
    // Half the stroke falls outside the arc's rectangle, so the inset keeps it from being clipped.
    const QRectF ring = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Qt counts sixteenths of a degree, counter-clockwise; the minus sign makes the arc turn
    // clockwise.
    painter.drawArc(ring, int(-_angle * 16), 270 * 16);
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _turn->start();
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    _turn->stop();
}
