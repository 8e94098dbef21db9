#pragma once

#include "ui/navigator.h"
#include "ui/route.h"

#include <QColor>

#include <optional>

struct DialogOptions {
    bool barrierDismissible = true;
    // Absent: the navigator's barrier colour.
    std::optional<QColor> barrierColor;
    // The corners of the card the route paints under the content.
    double cornerRadius = 16;
};

// A modal card centred over a dimmed barrier. The route paints the card's face
// (the theme's surface, a border, rounded corners) under the content, so
// content without a background of its own still stands on an opaque card. The
// content sizes itself through its size hint (and height for width), bounded by
// its minimum and maximum sizes and by the navigator; it may read parentWidget()->size() for rules
// relative to the screen. A tap on the barrier closes the dialog with none
// unless the options forbid it.
class DialogRoute : public Route {
    Q_OBJECT

public:
    // Takes ownership of `content`.
    explicit DialogRoute(QWidget* content, DialogOptions options = {});

    bool isOpaque() const override;
    bool isBarrierAt(QPoint position) const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _layoutContent();

    QWidget* _content;
    DialogOptions _options;
};

// Opens `content` as a dialog on the root navigator of `context` and completes
// with the value it closes with, or none when dismissed or removed. A context
// that is no longer mounted shows nothing and completes with none at once.
template <typename T>
QCoro::Task<std::optional<T>> showDialog(QWidget* context, QWidget* content, DialogOptions options = {})
{
    return Navigator::presentOverlay<T>(context, new DialogRoute(content, std::move(options)));
}
