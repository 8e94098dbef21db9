#include "core/theme/touch_scrolling.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScroller>

namespace {

const QString watcherName = QStringLiteral("touchScrolling");

bool isFromTouch(const QEvent* event)
{
    return static_cast<const QMouseEvent*>(event)->source() == Qt::MouseEventSynthesizedByQt;
}

// Watches the whole application: scroll areas being polished (once each,
// just before each is first shown), and the mouse presses a touch turns into.
class ScrollAreaWatcher : public QObject {
public:
    explicit ScrollAreaWatcher(QObject* parent)
        : QObject(parent)
    {
        setObjectName(watcherName);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (auto* area = qobject_cast<QAbstractScrollArea*>(watched)) {
                _takeUp(area->viewport());
            }
            break;
        case QEvent::MouseButtonPress:
            // The press goes up from the widget under the finger until one takes
            // it: the last to see it is the one that holds it.
            if (isFromTouch(event)) {
                _touchPress = qobject_cast<QWidget*>(watched);
                _isTouchPressCancelled = false;
            }
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (_isTouchPressCancelled && isFromTouch(event)) {
                _isTouchPressCancelled = event->type() != QEvent::MouseButtonRelease;
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void _takeUp(QWidget* viewport)
    {
        if (QScroller::hasScroller(viewport)) {
            return;
        }
        // Touch only: a mouse still presses, selects and drags as it does on a desktop.
        QScroller::grabGesture(viewport, QScroller::TouchGesture);
        connect(QScroller::scroller(viewport), &QScroller::stateChanged, this,
                [this, area = QPointer<QWidget>(viewport)](QScroller::State state) {
                    if (state == QScroller::Dragging && area != nullptr) {
                        _cancelTouchPress(*area);
                    }
                });
    }

    // The finger that drags the list first pressed what lies under it: that
    // press is let go far away, so the drag does not end in a tap, and the
    // rest of the touch's mouse events go nowhere.
    void _cancelTouchPress(QWidget& viewport)
    {
        if (_touchPress == nullptr || (_touchPress != &viewport && !viewport.isAncestorOf(_touchPress))) {
            return;
        }
        const QPointF farAway(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX);
        QMouseEvent release(QEvent::MouseButtonRelease, farAway, farAway, farAway, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(_touchPress, &release);
        _touchPress = nullptr;
        _isTouchPressCancelled = true;
    }

    QPointer<QWidget> _touchPress;
    bool _isTouchPressCancelled = false;
};

} // namespace

void TouchScrolling::installForApplication()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr
        || application->findChild<QObject*>(watcherName, Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    application->installEventFilter(new ScrollAreaWatcher(application));
}
