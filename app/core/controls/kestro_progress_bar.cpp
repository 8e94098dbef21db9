/*
 * Paints a track and a bar over it from one optional value. While a fraction is set the bar's
 * length follows it; without one, a looping animation stores a position on each tick and the paint
 * code places a segment there. The bar begins at fraction 0, so the animation stays still until
 * setFraction receives an empty value.
 */
#include "core/controls/kestro_progress_bar.h"

#include "core/controls/control_painting.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int runMs = 1200;
// The running segment's share of the track.
constexpr double runShare = 0.3;

} // namespace

KestroProgressBar::KestroProgressBar(int height, KestroColorRole tone, QWidget* parent)
    : QWidget(parent)
    , _tone(tone)
    , _track(tone)
    , _run(new QVariantAnimation(this))
{
    setFixedHeight(height);
    _run->setStartValue(0.0);
    _run->setEndValue(1.0);
    _run->setDuration(runMs);
    _run->setLoopCount(-1);
    connect(_run, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _runPosition = value.toDouble();
        update();
    });
}

void KestroProgressBar::setTrack(KestroColorRole track, double opacity)
{
    _track = track;
    _trackOpacity = opacity;
    update();
}

// The state check lets an owner repeat an empty value freely: a segment already running keeps its
// place instead of jumping back to the start.
void KestroProgressBar::setFraction(std::optional<double> fraction)
{
    _fraction = fraction;
    if (_fraction) {
        _run->stop();
    } else if (_run->state() != QAbstractAnimation::Running) {
        _run->start();
    }
    update();
}

void KestroProgressBar::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = height() / 2.0;
    painter.setBrush(ControlPainting::withOpacity(colors.*_track, _trackOpacity));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // On a track 200 wide the segment is 60 long and starts between 0 and 140, so it ends flush
    // with the right edge. A fraction of 1.4 is clamped and fills 200.
    const double start = _fraction ? 0.0 : _runPosition * (1 - runShare) * width();
    const double length = _fraction ? std::clamp(*_fraction, 0.0, 1.0) * width() : runShare * width();
    painter.setBrush(colors.*_tone);
    painter.drawRoundedRect(QRectF(start, 0, length, height()), radius, radius);
}
