/*
 * Lays a content panel along the bottom edge and lets the user drag it away. The mouse handlers
 * turn a press, its moves and the release into an offset and a speed, and _layoutPanel places the
 * panel from the offset. The route itself paints the barrier and the panel's face, so each new
 * placement also repaints it.
 */
#include "ui/sheet_route.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

static constexpr double cornerRadius = 16;
// A drag past this share of the panel's height, or a downward fling faster than
// the speed below, closes the sheet; anything less springs back.
static constexpr double dismissDragShare = 1.0 / 3.0;
static constexpr double dismissFlingPixelsPerSecond = 700;

SheetRoute::SheetRoute(QWidget* content, SheetOptions options)
    : _panel(new QWidget(this))
    , _options(std::move(options))
{
    setObjectName(QStringLiteral("sheetRoute"));
    // The base version is named because the override may lay out the panel, which has no content
    // yet.
    Route::setDismissible(_options.isDismissible);
    _panel->setObjectName(QStringLiteral("sheetPanel"));
    auto* layout = new QVBoxLayout(_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    _panel->installEventFilter(this);
}

bool SheetRoute::isOpaque() const
{
    return false;
}

bool SheetRoute::isBarrierAt(QPoint position) const
{
    return !_panel->geometry().contains(position);
}

void SheetRoute::setDismissible(bool isDismissible)
{
    Route::setDismissible(isDismissible);
    if (!isDismissible) {
        // A drag under way is dropped and the panel put back; further moves are ignored until a
        // new press.
        _dragStart.reset();
        _dragOffset = 0;
        _layoutPanel();
    }
}

bool SheetRoute::eventFilter(QObject* watched, QEvent* event)
{
    // No layout of the route manages the panel, so a change in the size its content asks for is
    // picked up from this event.
    if (watched == _panel && event->type() == QEvent::LayoutRequest) {
        _layoutPanel();
    }
    return Route::eventFilter(watched, event);
}

void SheetRoute::mousePressEvent(QMouseEvent* event)
{
    // Presses the content ignores arrive here too: on the panel they start a
    // drag, beside it they are a tap on the barrier.
    event->accept();
    if (isBarrierAt(event->position().toPoint())) {
        if (isDismissible()) {
            complete();
        }
        return;
    }
    if (_options.enableDrag && isDismissible()) {
        _dragStart = event->position();
        _lastDragPosition = event->position();
        _lastDragTimestamp = event->timestamp();
        _dragVelocity = 0;
    }
}

void SheetRoute::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!_dragStart) {
        return;
    }
    const QPointF position = event->position();
    // Moves with an equal timestamp keep the last speed, which avoids a division by zero. 12
    // pixels in 16 ms give 750 pixels per second, enough for a fling.
    if (event->timestamp() > _lastDragTimestamp) {
        const auto elapsedMs = static_cast<double>(event->timestamp() - _lastDragTimestamp);
        _dragVelocity = (position.y() - _lastDragPosition.y()) * 1000.0 / elapsedMs;
    }
    _lastDragPosition = position;
    _lastDragTimestamp = event->timestamp();
    // Measured from the press and held at zero or more, so the panel cannot be pulled above its
    // resting place.
    _dragOffset = std::max(0, static_cast<int>(position.y() - _dragStart->y()));
    _layoutPanel();
}

void SheetRoute::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!_dragStart) {
        return;
    }
    _dragStart.reset();
    // For a panel 300 high, an offset of 101 closes the sheet, while 99 does so only with a fling.
    const bool isDraggedFarEnough = _dragOffset > _panel->height() * dismissDragShare;
    if (isDraggedFarEnough || _dragVelocity > dismissFlingPixelsPerSecond) {
        complete();
        return;
    }
    _dragOffset = 0;
    _layoutPanel();
}

void SheetRoute::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // Only the top corners are rounded: the bottom ones lie below the edge.
    QPainterPath face;
    face.addRoundedRect(QRectF(_panel->geometry()).adjusted(0, 0, 0, cornerRadius), cornerRadius, cornerRadius);
    QPainter painter(this);
    paintBarrierAndPanel(painter, _options.barrierColor.value_or(overlayColors().barrier), face);
}

void SheetRoute::resizeEvent(QResizeEvent* event)
{
    Route::resizeEvent(event);
    _layoutPanel();
}

void SheetRoute::_layoutPanel()
{
    const int width = std::min(this->width(), _options.maxWidth.value_or(this->width()));
    const int wished = _panel->hasHeightForWidth() ? _panel->heightForWidth(width) : _panel->sizeHint().height();
    // In a route of 800 by 600 with a maxWidth of 560 and the default fraction, content asking for
    // 700 gets 540 and the panel sits at x 120, y 60. A drag of 50 moves it to y 110 with its size
    // unchanged, so its lower part slides past the edge.
    const int height = std::min(wished, static_cast<int>(this->height() * _options.maxHeightFraction));
    _panel->setGeometry((this->width() - width) / 2, this->height() - height + _dragOffset, width, height);
    update();
}
