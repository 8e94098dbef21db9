#pragma once

#include "ui/navigator.h"
#include "ui/route.h"

#include <QColor>
#include <QPointF>

#include <optional>

struct SheetOptions {
    // The sheet's own height limit, as a share of the navigator's height.
    double maxHeightFraction = 0.9;
    // Absent: as wide as the navigator.
    std::optional<int> maxWidth;
    bool isDismissible = true;
    bool enableDrag = true;
    // Absent: the navigator's barrier colour.
    std::optional<QColor> barrierColor;
};

// A modal sheet rising from the bottom edge over a dimmed barrier. Its panel is
// as high as the content asks (size hint, or height for width), up to the
// sheet's own limit. A tap on the barrier or dragging the panel down past a
// third of its height (or flinging it down) closes it with none.
class SheetRoute : public Route {
    Q_OBJECT

public:
    // Takes ownership of `content`.
    explicit SheetRoute(QWidget* content, SheetOptions options = {});

    bool isOpaque() const override;
    bool isBarrierAt(QPoint position) const override;

    // Not dismissible, a drag does not close the sheet either.
    void setDismissible(bool isDismissible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _layoutPanel();

    QWidget* _panel;
    SheetOptions _options;
    std::optional<QPointF> _dragStart;
    QPointF _lastDragPosition;
    quint64 _lastDragTimestamp = 0;
    double _dragVelocity = 0; // pixels per second, downward positive
    int _dragOffset = 0;
};

// Opens `content` as a sheet on the root navigator of `context` and completes
// with the value it closes with, or none when dismissed or removed. A context
// that is no longer mounted shows nothing and completes with none at once.
template <typename T>
QCoro::Task<std::optional<T>> showSheet(QWidget* context, QWidget* content, SheetOptions options = {})
{
    return Navigator::presentOverlay<T>(context, new SheetRoute(content, std::move(options)));
}
