/*
 * Sets up the shared window and gives the control tests their ways to theme, tap and read it. The
 * tests measure pixels and sizes straight after an action, so animations are jumped to their end
 * instead of waited for.
 */
#include "core/controls/controls_fixture.h"

#include "support/tap.h"

#include <QAbstractAnimation>

namespace test {

void ControlsFixture::SetUp()
{
    _window.resize(800, 600);
    applyTheme(AppTheme::light());
    _window.show();
}

void ControlsFixture::applyTheme(const AppTheme& theme, UiScale scale)
{
    theme.apply(_window, scale);
}

void ControlsFixture::finishAnimations()
{
    for (QAbstractAnimation* animation : _window.findChildren<QAbstractAnimation*>()) {
        // Qt reports a total duration of -1 for an animation that loops forever, which has no end
        // to jump to.
        if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() >= 0) {
            animation->setCurrentTime(animation->totalDuration());
        }
    }
}

void ControlsFixture::tap(QWidget* widget)
{
    test::tap(widget);
}

QColor ControlsFixture::pixel(QWidget* widget, QPoint point)
{
    // The whole window, so that what lies under a translucent control is drawn too.
    QWidget* window = widget->window();
    // The grabbed image is in device pixels: at a ratio of 2, window point (20, 30) is read at
    // (40, 60).
    return window->grab().toImage().pixelColor(widget->mapTo(window, point) * window->devicePixelRatioF());
}

bool ControlsFixture::isClose(const QColor& actual, const QColor& expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace test
