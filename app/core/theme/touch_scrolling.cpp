#include "core/theme/touch_scrolling.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScroller>

namespace {

// Watches the whole application for scroll areas being polished, which
// happens once for each, just before it is first shown.
const QString watcherName = QStringLiteral("touchScrolling");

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
        if (event->type() == QEvent::Polish) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(watched);
                area != nullptr && !QScroller::hasScroller(area->viewport())) {
                // Touch only: a mouse still presses, selects and drags as it does on a desktop.
                QScroller::grabGesture(area->viewport(), QScroller::TouchGesture);
            }
        }
        return QObject::eventFilter(watched, event);
    }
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
