#include "support/tap.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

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

void tapDigits(QWidget* keypad, const QString& digits)
{
    ASSERT_NE(keypad, nullptr) << "no keypad";
    for (const QChar digit : digits) {
        auto* key = keypad->findChild<QWidget*>(QStringLiteral("numericPadKey") + digit);
        ASSERT_NE(key, nullptr) << "no key " << QString(digit).toStdString();
        tap(key);
    }
}

} // namespace test
