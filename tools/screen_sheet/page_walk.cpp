#include "page_walk.h"

#include "ui/navigator.h"
#include "ui/route.h"

#include <QAbstractScrollArea>
#include <QWidget>

namespace {

// The area whose viewport `widget` is, or null. (Its scroll bars are children
// of the area too, but nothing scrolls them.)
QAbstractScrollArea* areaOfViewport(const QWidget* widget)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    return area != nullptr && area->viewport() == widget ? area : nullptr;
}

QAbstractScrollArea* scrollAreaAround(const QWidget* widget, const QWidget& page)
{
    for (const QWidget* current = widget->parentWidget(); current != nullptr && current != &page;
         current = current->parentWidget()) {
        if (QAbstractScrollArea* area = areaOfViewport(current)) {
            return area;
        }
    }
    return nullptr;
}

// Whether `area` scrolls only up and down: its upright bar may show, its
// sideways one never does. What it holds is laid out to its width, and what
// runs past its sides stays cut off.
bool scrollsOnlyUpAndDown(const QAbstractScrollArea& area)
{
    return area.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
        && area.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

// What scrolling in `area` brings in reach of the widgets it holds, given
// `reachable`, what the widgets around leave of its viewport.
QRect scrolledReach(const QAbstractScrollArea& area, const QRect& reachable)
{
    const QRect everywhere(QPoint(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX), QPoint(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    if (scrollsOnlyUpAndDown(area)) {
        return {QPoint(reachable.left(), everywhere.top()), QPoint(reachable.right(), everywhere.bottom())};
    }
    return everywhere;
}

// Whether `widget` lies under the barrier of a dialog or sheet (or a page)
// above it on its navigator.
bool isCovered(const QWidget* widget)
{
    const auto* route = qobject_cast<const Route*>(widget);
    const auto* navigator = route != nullptr ? qobject_cast<const Navigator*>(route->parentWidget()) : nullptr;
    return navigator != nullptr && navigator->topRoute() != route;
}

// `clip` is what the widgets around leave in view; `reach` what they leave in
// view or in reach of a scroll area's scrolling.
void walk(QWidget& widget, const QWidget& page, QRect clip, QRect reach, QList<WalkedWidget>& walked)
{
    for (QObject* child : widget.children()) {
        auto* shown = qobject_cast<QWidget*>(child);
        if (shown == nullptr || shown->isWindow() || !shown->isVisibleTo(&page) || shown->size().isEmpty()
            || isCovered(shown)) {
            continue;
        }
        const QRect rect(shown->mapTo(&page, QPoint(0, 0)), shown->size());
        const QRect visible = rect.intersected(clip);
        const QRect reachable = rect.intersected(reach);
        walked.append({shown, rect, visible, reachable, scrollAreaAround(shown, page)});
        // What a scroll area holds is reached by scrolling, however far it
        // reaches in the ways it scrolls.
        const QAbstractScrollArea* area = areaOfViewport(shown);
        walk(*shown, page, visible, area != nullptr ? scrolledReach(*area, reachable) : reachable, walked);
    }
}

} // namespace

QString WalkedWidget::description() const
{
    const QString className = QString::fromLatin1(widget->metaObject()->className());
    if (widget->objectName().isEmpty()) {
        return className;
    }
    return QStringLiteral("%1 (%2)").arg(widget->objectName(), className);
}

QList<WalkedWidget> walkPage(QWidget& page)
{
    QList<WalkedWidget> walked;
    walk(page, page, page.rect(), page.rect(), walked);
    return walked;
}
