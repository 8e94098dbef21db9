#include "support/wheel.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace test {

void turnWheelOver(QWidget* widget, int notches)
{
    constexpr int notch = 120; // the wheel's step, in eighths of a degree
    const QPointF point = QRectF(widget->rect()).center();
    QWheelEvent wheel(point, widget->mapToGlobal(point), QPoint(), QPoint(0, -notch * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Only a wheel from the window system travels up to the parents (and
    // gives focus on its way): a made-up one stops at its first receiver, and
    // sendEvent would mark it made-up again.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(widget, &wheel);
}

} // namespace test
