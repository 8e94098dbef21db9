/*
 * Signals pointer activity across the application by filtering events on the application object,
 * which shows them to the filter before their receivers. isActivity sorts each event, eventFilter
 * emits the signal and lets delivery continue. The application object must exist before the filter
 * is made.
 */
#include "ui/pointer_activity_filter.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTabletEvent>

PointerActivityFilter::PointerActivityFilter(QObject* parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

PointerActivityFilter::~PointerActivityFilter()
{
    // The instance is null once the application object is gone, and then there is nothing to
    // detach from.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool PointerActivityFilter::isActivity(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    case QEvent::MouseMove:
    case QEvent::TabletMove:
        // Moving counts only as a drag; a pointer passing over the screen does not.
        return static_cast<const QSinglePointEvent&>(event).buttons() != Qt::NoButton;
    default:
        return false;
    }
}

bool PointerActivityFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (isActivity(*event)) {
        emit activity();
    }
    return QObject::eventFilter(watched, event);
}
