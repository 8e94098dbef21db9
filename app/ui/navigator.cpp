/*
 * Keeps routes in a list, bottom first, and turns each change of it into what is shown and where
 * keys go. Insertion makes a route a child of this widget, and retiring hides and completes it.
 * _restack must follow once the list is final: it settles visibility, stacking and focus, then
 * emits stackChanged. A filter on the native window closes overlays that came back into view
 * before the window routes a press.
 */
#include "ui/navigator.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <stdexcept>
#include <utility>

Navigator::Navigator(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
}

Navigator::~Navigator()
{
    // Routes die here, top first, while this object is whole; their destructors
    // answer their callers with none.
    while (!_routes.isEmpty()) {
        Route* route = _routes.takeLast();
        // Marked inactive, the route skips _forget in its destructor, so nothing is restacked
        // while the navigator goes.
        route->_isActive = false;
        delete route;
    }
}

Navigator* Navigator::of(const QWidget* widget)
{
    for (auto* current = widget; current != nullptr; current = current->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(current))) {
            return navigator;
        }
    }
    return nullptr;
}

Navigator* Navigator::rootOf(const QWidget* widget)
{
    Navigator* root = nullptr;
    // The search resumes at the parent, since of() counts its own argument and would return the
    // same navigator forever.
    for (auto* navigator = of(widget); navigator != nullptr; navigator = of(navigator->parentWidget())) {
        root = navigator;
    }
    return root;
}

bool Navigator::_openOverlay(QWidget* context, Route* route)
{
    Navigator* navigator = rootOf(context);
    // A retired route stays a child of its navigator until the event loop deletes it, so a context
    // inside it still finds a root; only isMounted tells that it has gone. The new route was
    // handed over, so both failing paths delete it.
    if (navigator == nullptr || !Route::isMounted(context)) {
        delete route;
        if (navigator == nullptr) {
            throw std::logic_error("An overlay was opened outside any navigator");
        }
        return false;
    }
    navigator->push(route);
    return true;
}

Route* Navigator::push(Route* route)
{
    _insert(route);
    _restack();
    return route;
}

Route* Navigator::replace(Route* route, std::any result)
{
    // Read before _insert, after which topRoute() is the new route.
    Route* replaced = topRoute();
    _insert(route);
    if (replaced != nullptr) {
        _routes.removeOne(replaced);
        replaced->_retire(std::move(result));
    }
    _restack();
    return route;
}

Route* Navigator::pushAndRemoveAll(Route* route)
{
    removeAll();
    return push(route);
}

// canPop() is not consulted: the last route can be closed too, leaving the stack empty.
bool Navigator::pop(std::any result)
{
    if (_routes.isEmpty()) {
        return false;
    }
    removeRoute(_routes.last(), std::move(result));
    return true;
}

void Navigator::removeRoute(Route* route, std::any result)
{
    // A route that has already left is ignored and its result dropped.
    if (!_routes.removeOne(route)) {
        return;
    }
    route->_retire(std::move(result));
    _restack();
}

void Navigator::removeAll()
{
    while (!_routes.isEmpty()) {
        _routes.takeLast()->_retire({});
    }
    _restack();
}

bool Navigator::canPop() const
{
    return _routes.size() > 1;
}

int Navigator::depth() const
{
    return static_cast<int>(_routes.size());
}

Route* Navigator::topRoute() const
{
    return _routes.isEmpty() ? nullptr : _routes.last();
}

const OverlayColors& Navigator::overlayColors() const
{
    return _overlayColors;
}

void Navigator::setOverlayColors(const OverlayColors& colors)
{
    _overlayColors = colors;
    update();
}

bool Navigator::eventFilter(QObject* watched, QEvent* event)
{
    // The window's own press comes here before the window looks for the
    // widget under it.
    QWindow* handle = window()->windowHandle();
    if (event->type() == QEvent::MouseButtonPress && watched == handle) {
        return _giveWayTo(*handle, *static_cast<QMouseEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void Navigator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWindow* handle = window()->windowHandle()) {
        // Qt moves a filter that is installed again instead of adding it twice, so repeated shows
        // are harmless.
        handle->installEventFilter(this);
    }
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (Route* route : std::as_const(_routes)) {
        route->setGeometry(rect());
    }
}

void Navigator::_insert(Route* route)
{
    route->setParent(this);
    route->setGeometry(rect());
    route->_isActive = true;
    _routes.append(route);
    route->placedInNavigator();
}

void Navigator::_forget(Route* route)
{
    if (_routes.removeOne(route)) {
        _restack();
    }
}

void Navigator::_restack()
{
    // The search runs down from the top to the first opaque route. With page A, page B and sheet
    // C, it stops at index 1: A is hidden, B and C are shown. Without an opaque route it stays 0
    // and all are shown.
    qsizetype firstShown = 0;
    for (qsizetype index = _routes.size(); index-- > 0;) {
        if (_routes[index]->isOpaque()) {
            firstShown = index;
            break;
        }
    }
    for (qsizetype index = 0; index < _routes.size(); ++index) {
        _routes[index]->setVisible(index >= firstShown);
        _routes[index]->raise();
        // Once set, the mark stays, even when the route is on top again; _uncoveredOverlayAt
        // relies on that.
        _routes[index]->_hasBeenCovered |= index + 1 < _routes.size();
    }
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && qobject_cast<Route*>(widget) == nullptr) {
            widget->raise();
        }
    }
    // Keyboard input follows the top route; a route shown again gets back the
    // child it last focused.
    Route* top = topRoute();
    if (top != nullptr && !top->isAncestorOf(QApplication::focusWidget())) {
        QWidget* target = top->focusWidget() != nullptr ? top->focusWidget() : top;
        target->setFocus(Qt::OtherFocusReason);
    }
    emit stackChanged();
}

Route* Navigator::_uncoveredOverlayAt(QPoint position) const
{
    Route* top = topRoute();
    const bool givesWay = top != nullptr && isVisible() && rect().contains(position) && !top->isOpaque()
        && top->hasBeenCovered() && top->isDismissible() && top->isBarrierAt(top->mapFrom(this, position));
    return givesWay ? top : nullptr;
}

bool Navigator::_giveWayTo(QWindow& window, const QMouseEvent& press)
{
    const QPoint position = mapFromGlobal(press.globalPosition().toPoint());
    if (_uncoveredOverlayAt(position) == nullptr) {
        return false;
    }
    // A route that closes under the pointer sends mouse events of its own,
    // which in Qt 6.4 move the points of the press still on its way: the
    // press is taken here and sent again, whole, once the overlays are gone.
    const QPointF local = press.position();
    const QPointF scene = press.scenePosition();
    const QPointF global = press.globalPosition();
    // Each removal restacks, so the next pass tests the new top. With a sheet under a dialog that
    // was itself covered before, one press beside both closes both, provided they are dismissible.
    while (Route* overlay = _uncoveredOverlayAt(position)) {
        removeRoute(overlay);
    }
    QMouseEvent again(QEvent::MouseButtonPress, local, scene, global, press.button(), press.buttons(),
                      press.modifiers(), press.source(), press.pointingDevice());
    again.setTimestamp(press.timestamp());
    // The new press passes this filter again, finds no overlay left to close and goes on to the
    // window.
    QCoreApplication::sendEvent(&window, &again);
    return true;
}
