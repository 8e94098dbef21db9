/*
 * Paints a thin bar in one of two modes, chosen by whether a fraction is held. With a fraction,
 * the bar fills from the left; without one, a looping animation supplies the position that
 * painting reads, and each new value asks for a repaint. Only setFraction starts or stops that
 * loop.
 */
#include "pos/presentation/screens/printers/scan_progress_line.h"

#include "core/controls/control_painting.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

ScanProgressLine::ScanProgressLine(QWidget* parent)
    : QWidget(parent)
    , _run(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("scanProgressBar"));
    setFixedHeight(6);
    _run->setStartValue(0.0);
    _run->setEndValue(1.0);
    _run->setDuration(1200);
    _run->setLoopCount(-1);
    connect(_run, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _runPosition = value.toDouble();
        update();
    });
}

void ScanProgressLine::setFraction(std::optional<double> fraction)
{
    _fraction = fraction;
    if (_fraction) {
        _run->stop();
    } else if (_run->state() != QAbstractAnimation::Running) {
        // A loop already running is left alone, so repeated calls without a measure don't throw
        // the segment back to the left edge.
        _run->start();
    }
    update();
}

void ScanProgressLine::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = height() / 2.0;
    painter.setBrush(ControlPainting::withOpacity(colors.accent, 0.15));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const double share = 0.3;
    // The start moves only through the 70% the segment leaves free: at width 200 the segment is 60
    // long and starts between 0 and 140, so it stops flush with the right edge.
    const double start = _fraction ? 0.0 : _runPosition * (1 - share) * width();
    const double length = _fraction ? std::clamp(*_fraction, 0.0, 1.0) * width() : share * width();
    const QRectF filled(start, 0, length, height());
    painter.setBrush(colors.accent);
    painter.drawRoundedRect(filled, radius, radius);
}
