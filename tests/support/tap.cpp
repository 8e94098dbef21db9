#include "support/tap.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace test {

void tap(QWidget* widget)
{
    const QPointF point = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace test
