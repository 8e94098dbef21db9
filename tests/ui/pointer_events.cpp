/*
 * Builds left-button mouse events and hands them to widgets through QApplication::sendEvent, which
 * returns only after they are handled, so a test can check the result straight away.
 */
#include "ui/pointer_events.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace test {

static void send(QWidget* target, QEvent::Type type, QPoint position, std::uint64_t timestamp)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // These are the buttons held once the event has happened: none after a release, still the left
    // one during a move.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(position), QPointF(target->mapToGlobal(position)), button, buttons, Qt::NoModifier);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(target, &event);
}

void pressAt(QWidget* root, QPoint position)
{
    QWidget* target = root->childAt(position);
    if (target == nullptr) {
        target = root;
    }
    send(target, QEvent::MouseButtonPress, target->mapFrom(root, position), 1000);
}

void dragOn(QWidget* grabber, QPoint from, QPoint to, std::uint64_t durationMs)
{
    constexpr std::uint64_t start = 1000;
    send(grabber, QEvent::MouseButtonPress, from, start);
    // The halfway move gives two steps with times between press and release; the release repeats
    // the last place and time, adding no movement.
    send(grabber, QEvent::MouseMove, (from + to) / 2, start + durationMs / 2);
    send(grabber, QEvent::MouseMove, to, start + durationMs);
    send(grabber, QEvent::MouseButtonRelease, to, start + durationMs);
}

} // namespace test
