/*
 * Simulates taps at two depths. tap() hands the events straight to the widget, so it needs no
 * shown window and ignores anything laid over it, while tapOnScreen() goes through the window and
 * lets Qt choose the receiver.
 */
#include "support/tap.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestmouse.h>

#include <gtest/gtest.h>

namespace test {

void tap(QWidget* widget)
{
    const QPointF point = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The held buttons are those after the event, so a release names the left button and holds
    // none.
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void tapOnScreen(QWidget* widget)
{
    tapOnScreen(widget, widget->rect().center());
}

void tapOnScreen(QWidget* widget, QPoint position)
{
    QWindow* window = widget->window()->windowHandle();
    // ASSERT_NE leaves only this function: the test is marked failed, but the caller runs on.
    ASSERT_NE(window, nullptr) << "the widget's window is not shown";
    // Each tap a second after the one before, so that no two make a double click.
    static int timestampMs = 0;
    timestampMs += 1000;
    const QPointF global = widget->mapToGlobal(QPointF(position));
    const QPointF local = window->mapFromGlobal(global);
    // The window system's own way in, which the test library's clicks take too.
    qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                        timestampMs);
    // Here the held buttons come before the changed one, the reverse of QMouseEvent's order.
    qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
                        timestampMs);
}

void tapDigits(QWidget* keypad, const QString& digits)
{
    ASSERT_NE(keypad, nullptr) << "no keypad";
    for (const QChar digit : digits) {
        // The digit 7 looks for "numericPadKey7".
        auto* key = keypad->findChild<QWidget*>(QStringLiteral("numericPadKey") + digit);
        ASSERT_NE(key, nullptr) << "no key " << QString(digit).toStdString();
        tap(key);
    }
}

} // namespace test
