#include "pos/presentation/screens/checkout/scroll_stop.h"

#include <QAbstractButton>
#include <QList>
#include <QScrollArea>

#include <algorithm>

namespace {

// The rows a widget covers, first and last, in the scrolled content's coordinates.
struct Rows {
    int first = 0;
    int last = 0;
};

// `object` as a widget shown inside `content` and taking up room, or null.
const QWidget* shownWidget(const QObject* object, const QWidget& content)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    const bool isShown =
        widget != nullptr && !widget->isWindow() && widget->isVisibleTo(&content) && widget->height() > 0;
    return isShown ? widget : nullptr;
}

bool holdsShownWidgets(const QWidget& widget, const QWidget& content)
{
    const QObjectList& children = widget.children();
    return std::any_of(children.begin(), children.end(),
                       [&content](const QObject* child) { return shownWidget(child, content) != nullptr; });
}

// The rows of everything inside `widget` that the edge must not cut: a button,
// whatever it holds, and each widget that draws alone (a text, an icon, a badge).
void collectSolidRows(const QWidget& widget, const QWidget& content, QList<Rows>& rows)
{
    for (const QObject* child : widget.children()) {
        const QWidget* shown = shownWidget(child, content);
        if (shown == nullptr) {
            continue;
        }
        if (qobject_cast<const QAbstractButton*>(shown) == nullptr && holdsShownWidgets(*shown, content)) {
            collectSolidRows(*shown, content, rows);
            continue;
        }
        const int first = shown->mapTo(&content, QPoint(0, 0)).y();
        rows.append({first, first + shown->height() - 1});
    }
}

} // namespace

int ScrollStop::showingAtBottom(const QScrollArea& area, const QWidget& target)
{
    const QWidget* content = area.widget();
    const int targetEnd = target.mapTo(content, QPoint(0, target.height())).y();
    int position = std::max(0, targetEnd - area.viewport()->height());
    QList<Rows> solids;
    collectSolidRows(*content, *content, solids);
    std::sort(solids.begin(), solids.end(), [](const Rows& one, const Rows& other) { return one.first < other.first; });
    // From the top down, a solid the edge would cut moves it just below that
    // solid; every solid before it ends above the edge, so one pass settles it.
    for (const Rows& solid : solids) {
        if (solid.first < position && position <= solid.last) {
            position = solid.last + 1;
        }
    }
    return position;
}
