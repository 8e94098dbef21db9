#pragma once

#include "ui/overlay_colors.h"
#include "ui/route.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <optional>

class QMouseEvent;
class QWindow;

// A stack of routes filling this widget: pages, and dialogs and sheets laid over
// them. Only the top page and the overlays above it are shown. Every way a route
// leaves the stack completes its awaiting callers, so clearing the stack also
// answers every open dialog and sheet with none. Widgets of this navigator that
// are not routes (notices) float above every route.
//
// A dialog or sheet that shows again when the one laid over it closes (the
// till control centre under its X-report) is not what the cashier last opened:
// their next tap is meant for the screen beneath. A tap on its barrier closes
// it before the window routes the tap, which then reaches whatever lies there.
class Navigator : public QWidget {
    Q_OBJECT

public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The nearest navigator holding `widget` (itself included), or null.
    static Navigator* of(const QWidget* widget);
    // The outermost navigator holding `widget`: where dialogs, sheets and notices go.
    static Navigator* rootOf(const QWidget* widget);

    // Opens an overlay route on the root navigator of `context` and completes with
    // the value it closes with, or none. A context that is no longer mounted shows
    // nothing and completes with none; one outside any navigator is a fault.
    template <typename T> static QCoro::Task<std::optional<T>> presentOverlay(QWidget* context, Route* route)
    {
        if (!_openOverlay(context, route)) {
            co_return std::nullopt;
        }
        co_return co_await route->result<T>();
    }

    // The navigator takes ownership of every route handed to it.
    Route* push(Route* route);
    // Puts `route` in place of the top route, which completes with `result`.
    Route* replace(Route* route, std::any result = {});
    // Leaves `route` as the only route; every other completes with none.
    Route* pushAndRemoveAll(Route* route);
    // Closes the top route with `result`; false when the stack is empty.
    bool pop(std::any result = {});
    void removeRoute(Route* route, std::any result = {});
    void removeAll();

    bool canPop() const;
    int depth() const;
    Route* topRoute() const;

    const OverlayColors& overlayColors() const;
    void setOverlayColors(const OverlayColors& colors);

signals:
    // A route came or went.
    void stackChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class Route;

    static bool _openOverlay(QWidget* context, Route* route);
    void _insert(Route* route);
    // A route deleted while on the stack leaves it from its destructor.
    void _forget(Route* route);
    void _restack();
    // The top route when it is a dialog or sheet that came back into view and
    // a tap at `position` would close it; else null.
    Route* _uncoveredOverlayAt(QPoint position) const;
    // Closes the overlays that give way to `press` and sends it on to what
    // lies beneath them; false when none does.
    bool _giveWayTo(QWindow& window, const QMouseEvent& press);

    QList<Route*> _routes; // bottom first
    OverlayColors _overlayColors;
};
