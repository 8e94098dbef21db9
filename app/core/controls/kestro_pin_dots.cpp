/*
 * Draws a centred row of dots and eases each from an old look to a new one. display works out the
 * target looks, takes what is on screen now as the start and runs one animation shared by all
 * dots; each tick stores _progress and repaints, and _lookNow mixes _from and _to by it. The two
 * lists are replaced together at equal length, which _lookNow relies on when it indexes both.
 */
#include "core/controls/kestro_pin_dots.h"

#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int filledDot = 18;
constexpr int emptyDot = 14;
constexpr int dotGap = 16;
constexpr double ringWidth = 2;

double between(double from, double to, double t)
{
    return from + (to - from) * t;
}

} // namespace

KestroPinDots::KestroPinDots(QWidget* parent)
    : QWidget(parent)
    , _animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("pinDots"));
    setFixedHeight(filledDot + 8);
    _animation->setObjectName(QStringLiteral("pinDotsAnimation"));
    _animation->setDuration(animationMs);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _progress = value.toDouble();
        update();
    });
}

void KestroPinDots::display(int count, int filled, bool isError)
{
    QList<Look> target;
    for (int i = 0; i < count; ++i) {
        // For a count of 4 with 2 filled the fill values are 1, 1, 0, 0; an error marks all dots,
        // empty ones included.
        target.append(Look{i < filled ? 1.0 : 0.0, isError ? 1.0 : 0.0});
    }
    // Compares with the look being eased to, so repeating a call midway doesn't restart the
    // easing.
    if (target == _to) {
        return;
    }
    // A dot that was not there before appears in its new look at once.
    QList<Look> from = target;
    for (int i = 0; i < std::min(count, static_cast<int>(_to.size())); ++i) {
        // Must run before the lists and _progress change, as _lookNow reads all three. A dot
        // caught half filled starts again from 0.5 instead of jumping.
        from[i] = _lookNow(i);
    }
    _from = std::move(from);
    _to = std::move(target);
    setMinimumWidth(count * (filledDot + dotGap));
    // Needed even if no new run follows: a run still ticking would overwrite the _progress set
    // below.
    _animation->stop();
    // Nothing eases out of sight: hidden dots (while a PIN is verified, or
    // before the screen is first shown) take their new look at once.
    _progress = 1;
    if (isVisible()) {
        _progress = 0;
        _animation->start();
    }
    update();
}

void KestroPinDots::setFillRole(KestroColorRole fill)
{
    _fill = fill;
    update();
}

int KestroPinDots::filled() const
{
    // Counts the target looks, so the new number is reported while the dots are still easing.
    return static_cast<int>(std::count_if(_to.cbegin(), _to.cend(), [](const Look& look) { return look.filled > 0; }));
}

KestroPinDots::Look KestroPinDots::_lookNow(int index) const
{
    const Look& from = _from.at(index);
    const Look& to = _to.at(index);
    return Look{between(from.filled, to.filled, _progress), between(from.error, to.error, _progress)};
}

void KestroPinDots::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    const auto mix = &KestroColorsExtension::lerpColor;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pitch = filledDot + dotGap;
    const auto count = static_cast<int>(_to.size());
    // The last dot has no gap after it: four dots take 4 × 34 - 16 = 120, so in a width of 200
    // they start at 40.
    double x = (width() - (count * pitch - dotGap)) / 2.0;
    for (int i = 0; i < count; ++i, x += pitch) {
        const Look look = _lookNow(i);
        const QColor plainFill = mix(colors.surfaceSubtle, colors.*_fill, look.filled);
        const QColor errorFill = mix(colors.surfaceSubtle, colors.danger, look.filled);
        const QColor plainRing = mix(colors.border, colors.*_fill, look.filled);
        // Mixed by fill first and by error second, so an empty dot in error keeps its subtle
        // inside and only its ring turns to danger.
        painter.setBrush(mix(plainFill, errorFill, look.error));
        painter.setPen(QPen(mix(plainRing, colors.danger, look.error), ringWidth));
        const double size = between(emptyDot, filledDot, look.filled);
        const QPointF centre(x + filledDot / 2.0, height() / 2.0);
        // The pen adds half its width outside the path: a full dot has radius (18 - 2) / 2 = 8
        // and, with the ring, comes out 18 across.
        painter.drawEllipse(centre, (size - ringWidth) / 2.0, (size - ringWidth) / 2.0);
    }
}
