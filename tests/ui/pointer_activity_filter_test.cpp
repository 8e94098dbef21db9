/*
 * Sends hand-made mouse, touch, key and wheel events to a widget and checks which of them the
 * filter reports as activity, and that each still arrives. The filter is never told about the
 * widget: it watches from its construction until its destruction. Events go through
 * QApplication::sendEvent, which passes them by the application's event filters before the
 * receiver gets them.
 */
#include "ui/pointer_activity_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A control that takes every event it is sent, counting those of one type.
class Receiver : public QWidget {
public:
    // Chosen anew for each case; until then it matches no event that is sent here.
    QEvent::Type counted = QEvent::None;
    int received = 0;

protected:
    bool event(QEvent* event) override
    {
        // Only one type is counted, because showing and resizing the control send it events of
        // their own.
        received += event->type() == counted ? 1 : 0;
        event->accept();
        return true;
    }
};

// The button is the one that caused the event, and held says which are down once it has happened.
// No button causes a move, so a drag and a hover differ only in held, and a release of the last
// button passes none.
std::unique_ptr<QEvent> mouse(QEvent::Type type, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    return std::make_unique<QMouseEvent>(type, QPointF(5, 5), QPointF(5, 5), button, held, Qt::NoModifier);
}

std::unique_ptr<QEvent> touch(QEvent::Type type)
{
    // The state of the single point has to agree with the event's type: pressed at the beginning,
    // released at the end and updated in between.
    const QEventPoint::State state = type == QEvent::TouchBegin ? QEventPoint::State::Pressed
        : type == QEvent::TouchEnd                              ? QEventPoint::State::Released
                                                                : QEventPoint::State::Updated;
    const QList<QEventPoint> points{QEventPoint(1, state, QPointF(5, 5), QPointF(5, 5))};
    return std::make_unique<QTouchEvent>(type, QPointingDevice::primaryPointingDevice(), Qt::NoModifier, points);
}

} // namespace

// Presses, drags, releases and touches restart the idle period; hovering, the
// wheel and keys do not. Either way the event reaches its control untouched.
TEST(PointerActivityFilter, CountsPressesDragsReleasesAndTouchesOnlyAndConsumesNothing)
{
    // Each row holds a function that makes its event, since a unique_ptr could not be copied into
    // the table from an initializer list.
    const struct {
        const char* name;
        std::function<std::unique_ptr<QEvent>()> make;
        bool isActivity;
    } cases[] = {
        {"press", [] { return mouse(QEvent::MouseButtonPress, Qt::LeftButton); }, true},
        {"double click", [] { return mouse(QEvent::MouseButtonDblClick, Qt::LeftButton); }, true},
        {"drag", [] { return mouse(QEvent::MouseMove, Qt::LeftButton); }, true},
        {"release", [] { return mouse(QEvent::MouseButtonRelease, Qt::NoButton); }, true},
        {"touch begins", [] { return touch(QEvent::TouchBegin); }, true},
        {"touch moves", [] { return touch(QEvent::TouchUpdate); }, true},
        {"touch ends", [] { return touch(QEvent::TouchEnd); }, true},
        {"hover", [] { return mouse(QEvent::MouseMove, Qt::NoButton); }, false},
        {"key press",
         [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5")); },
         false},
        {"key release",
         [] { return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, QStringLiteral("5")); },
         false},
        {"wheel",
         [] {
             return std::make_unique<QWheelEvent>(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                                                  Qt::NoModifier, Qt::NoScrollPhase, false);
         },
         false},
    };
    Receiver control;
    control.setAttribute(Qt::WA_AcceptTouchEvents);
    control.setMouseTracking(true); // so that a hover reaches it at all
    control.resize(50, 50);
    control.show();
    PointerActivityFilter filter;
    int activities = 0;
    QObject::connect(&filter, &PointerActivityFilter::activity, [&activities] { ++activities; });

    for (const auto& testCase : cases) {
        // Both counters start afresh, so one case cannot pass on the strength of an earlier one.
        activities = 0;
        control.received = 0;
        // sendEvent does not take ownership, so the event is kept here and freed at the end of the
        // round.
        const std::unique_ptr<QEvent> event = testCase.make();
        // Set before sending, as the control counts while the call is still running.
        control.counted = event->type();

        QApplication::sendEvent(&control, event.get());

        // Asks only whether activity was reported, not how often; delivery to the control is held
        // to exactly once.
        EXPECT_EQ(activities > 0, testCase.isActivity) << testCase.name;
        EXPECT_EQ(control.received, 1) << testCase.name;
    }
}

TEST(PointerActivityFilter, StopsWatchingWhenDestroyed)
{
    Receiver control;
    int activities = 0;
    {
        // The filter lives only in this block. The press inside it is reported and the one after
        // it is not, so the total must be 1; a filter that never worked would give 0, and one that
        // went on watching would give 2.
        PointerActivityFilter filter;
        QObject::connect(&filter, &PointerActivityFilter::activity, [&activities] { ++activities; });
        const auto press = mouse(QEvent::MouseButtonPress, Qt::LeftButton);
        QApplication::sendEvent(&control, press.get());
    }
    const auto press = mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    QApplication::sendEvent(&control, press.get());

    EXPECT_EQ(activities, 1);
}
