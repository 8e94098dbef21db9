#pragma once

#include "ui/overlay_colors.h"
#include "ui/route_completion.h"

#include <QWidget>

class QPainter;
class QPainterPath;

#include <qcoro/qcorotask.h>

#include <any>
#include <memory>
#include <optional>
#include <stdexcept>

// One entry of a Navigator's stack: a full page, a dialog or a sheet. A route
// completes exactly once, when it leaves the stack (popped, replaced, removed) or
// is destroyed, and callers awaiting result() then receive the value it closed
// with, or none. The widget itself is deleted later, from the event loop.
class Route : public QWidget {
    Q_OBJECT

public:
    ~Route() override;

    // The route holding `widget`, or null when it lies in none.
    static Route* of(const QWidget* widget);
    // Whether `widget` still exists and every route around it is still on its
    // stack: what a screen checks after each awaited step before it acts.
    static bool isMounted(const QWidget* widget);

    // A page hides what lies beneath it; a dialog or sheet lets it show through.
    virtual bool isOpaque() const = 0;
    bool isActive() const;

    // Whether a tap on the barrier beside the card closes the route. While work
    // that must finish runs, the route is held open; its own controls still
    // close it. Pages have no barrier.
    bool isDismissible() const;
    virtual void setDismissible(bool isDismissible);
    // Whether `position` (in the route's coordinates) lies on the barrier,
    // beside the card.
    virtual bool isBarrierAt(QPoint position) const;
    // Whether another route has lain over this one: the cashier has left it
    // once and come back to it.
    bool hasBeenCovered() const;

    // Closes this route wherever it sits on its navigator's stack. An empty
    // `result` means none; callers read it back with the same type.
    void complete(std::any result = {});

    template <typename T> QCoro::Task<std::optional<T>> result() const { return awaitResult<T>(_completion); }

    // Completes when the route closes, whatever it closed with.
    QCoro::Task<> closed() const;

protected:
    explicit Route(QWidget* parent = nullptr);

    // The colours of the navigator holding this route, else the defaults.
    OverlayColors overlayColors() const;
    // Fills the barrier over the whole route, then `panel` in the surface of the
    // theme in force: the panel under a dialog's or a sheet's content is opaque
    // whether or not the content paints a background of its own.
    void paintBarrierAndPanel(QPainter& painter, const QColor& barrier, const QPainterPath& panel) const;

    // Called by the navigator once the route sits in it, before it is shown.
    virtual void placedInNavigator();

private:
    friend class Navigator;

    template <typename T> static QCoro::Task<std::optional<T>> awaitResult(std::shared_ptr<RouteCompletion> completion)
    {
        std::any value = co_await RouteCompletion::Awaiter(std::move(completion));
        if (!value.has_value()) {
            co_return std::nullopt;
        }
        if (T* typed = std::any_cast<T>(&value)) {
            co_return std::move(*typed);
        }
        throw std::logic_error("Route closed with a value of another type than its caller awaits");
    }

    // Called by the navigator when the route leaves its stack.
    void _retire(std::any result);

    std::shared_ptr<RouteCompletion> _completion = std::make_shared<RouteCompletion>();
    bool _isActive = false;
    bool _isDismissible = false;
    bool _hasBeenCovered = false;
};
