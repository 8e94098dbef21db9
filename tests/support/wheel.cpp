#include "support/wheel.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace test {

void turnWheelOver(QWidget* widget, QPoint angle)
{
    const QPointF point = QRectF(widget->rect()).center();
    QWheelEvent wheel(point, widget->mapToGlobal(point), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Only a wheel from the window system travels up to the parents (and
    // gives focus on its way): a made-up one stops at its first receiver, and
    // sendEvent would mark it made-up again.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(widget, &wheel);
}

void turnWheelOver(QWidget* widget, int notches)
{
    constexpr int notch = 120;
    turnWheelOver(widget, QPoint(0, -notch * notches));
}

} // namespace test
