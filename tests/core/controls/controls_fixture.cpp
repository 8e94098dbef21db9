#include "core/controls/controls_fixture.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QMouseEvent>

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
        if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() >= 0) {
            animation->setCurrentTime(animation->totalDuration());
        }
    }
}

void ControlsFixture::tap(QWidget* widget)
{
    const QPointF point = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

QColor ControlsFixture::pixel(QWidget* widget, QPoint point)
{
    // The whole window, so that what lies under a translucent control is drawn too.
    QWidget* window = widget->window();
    return window->grab().toImage().pixelColor(widget->mapTo(window, point) * window->devicePixelRatioF());
}

bool ControlsFixture::isClose(const QColor& actual, const QColor& expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace test
