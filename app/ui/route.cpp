/*
 * Ties a widget on a navigator's stack to a shared completion that callers await. Closing an
 * active route goes through its navigator, which takes it off the list and calls _retire; a route
 * deleted while active takes itself off instead. Both ways end in the completion, where the first
 * value stands.
 */
#include "ui/route.h"

#include "core/theme/kestro_colors_build_context.h"
#include "ui/navigator.h"

#include <QPainter>
#include <QPainterPath>

// Takes the shared pointer by value, so the waiting coroutine keeps the completion and not the
// route, which may be deleted meanwhile.
static QCoro::Task<> awaitClosed(std::shared_ptr<RouteCompletion> completion)
{
    co_await RouteCompletion::Awaiter(std::move(completion));
}

Route::Route(QWidget* parent)
    : QWidget(parent)
{
}

void Route::placedInNavigator()
{
}

Route::~Route()
{
    if (auto* navigator = qobject_cast<Navigator*>(parentWidget()); navigator != nullptr && _isActive) {
        navigator->_forget(this);
    }
    _completion->complete({});
}

Route* Route::of(const QWidget* widget)
{
    for (auto* current = widget; current != nullptr; current = current->parentWidget()) {
        if (auto* route = qobject_cast<Route*>(const_cast<QWidget*>(current))) {
            return route;
        }
    }
    return nullptr;
}

bool Route::isMounted(const QWidget* widget)
{
    if (widget == nullptr) {
        return false;
    }
    // A page in a nested navigator counts as gone when the outer route has left; a widget in no
    // route counts as mounted.
    for (auto* route = of(widget); route != nullptr; route = of(route->parentWidget())) {
        if (!route->isActive()) {
            return false;
        }
    }
    return true;
}

bool Route::isActive() const
{
    return _isActive;
}

bool Route::isDismissible() const
{
    return _isDismissible;
}

void Route::setDismissible(bool isDismissible)
{
    _isDismissible = isDismissible;
}

bool Route::isBarrierAt(QPoint position) const
{
    Q_UNUSED(position);
    return false;
}

bool Route::hasBeenCovered() const
{
    return _hasBeenCovered;
}

void Route::complete(std::any result)
{
    if (auto* navigator = qobject_cast<Navigator*>(parentWidget()); navigator != nullptr && _isActive) {
        navigator->removeRoute(this, std::move(result));
        return;
    }
    _completion->complete(std::move(result));
}

OverlayColors Route::overlayColors() const
{
    const auto* navigator = qobject_cast<Navigator*>(parentWidget());
    return navigator != nullptr ? navigator->overlayColors() : OverlayColors{};
}

void Route::paintBarrierAndPanel(QPainter& painter, const QColor& barrier, const QPainterPath& panel) const
{
    painter.fillRect(rect(), barrier);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(panel, KestroColorsBuildContext::colors(this).surface);
}

QCoro::Task<> Route::closed() const
{
    return awaitClosed(_completion);
}

void Route::_retire(std::any result)
{
    // Cleared first, so that the destructor later skips _forget. Deletion is deferred because the
    // call may come from the route's own mouse handler.
    _isActive = false;
    hide();
    _completion->complete(std::move(result));
    deleteLater();
}
