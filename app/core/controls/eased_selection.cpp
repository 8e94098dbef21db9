/*
 * Holds a value that the animation moves between 0 and 1, repainting the widget at each step;
 * easeTo picks the direction.
 */
#include "core/controls/eased_selection.h"

#include <QVariantAnimation>
#include <QWidget>

EasedSelection::EasedSelection(QWidget* widget, int durationMs, bool isSelected)
    : QObject(widget)
    , _widget(widget)
    , _animation(new QVariantAnimation(this))
    , _value(isSelected ? 1.0 : 0.0)
{
    _animation->setDuration(durationMs);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _value = value.toDouble();
        _widget->update();
    });
}

void EasedSelection::easeTo(bool isSelected)
{
    _animation->stop();
    const double target = isSelected ? 1.0 : 0.0;
    if (!_widget->isVisible()) {
        _value = target;
        _widget->update();
        return;
    }
    // Starts from the value now shown, so a change reversed at 0.4 eases back from 0.4 without a
    // jump.
    _animation->setStartValue(_value);
    _animation->setEndValue(target);
    _animation->start();
}
