/*
 * Hosts one content widget as a centred card, painting the barrier and the card's face behind it.
 * Resizes and layout requests lead to _layoutContent(), which sets the content's geometry;
 * painting and the barrier hit test both read that geometry, so they follow the card wherever it
 * is placed.
 */
#include "ui/dialog_route.h"

#include "core/theme/kestro_colors_build_context.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

DialogRoute::DialogRoute(QWidget* content, DialogOptions options)
    : _content(content)
    , _options(std::move(options))
{
    setObjectName(QStringLiteral("dialogRoute"));
    setDismissible(_options.barrierDismissible);
    // As a direct child, the content has its geometry in the route's own coordinates, which the
    // hit test and the painting rely on.
    _content->setParent(this);
    _content->installEventFilter(this);
}

bool DialogRoute::isOpaque() const
{
    return false;
}

bool DialogRoute::isBarrierAt(QPoint position) const
{
    // The test uses the full rectangle, so the small areas outside the rounded corners still count
    // as card.
    return !_content->geometry().contains(position);
}

bool DialogRoute::event(QEvent* event)
{
    // The content asks here when its size hint changes (updateGeometry) and on
    // itself when its own layout changes; either way the card is laid out again.
    if (event->type() == QEvent::LayoutRequest) {
        _layoutContent();
    }
    return Route::event(event);
}

bool DialogRoute::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _content && event->type() == QEvent::LayoutRequest) {
        _layoutContent();
    }
    return Route::eventFilter(watched, event);
}

void DialogRoute::mousePressEvent(QMouseEvent* event)
{
    // Presses the card's own children ignore arrive here too; only one beside
    // the card is a tap on the barrier.
    event->accept();
    if (isDismissible() && isBarrierAt(event->position().toPoint())) {
        complete();
    }
}

void DialogRoute::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the border inside the
    // card: a card 400 wide is outlined from 0.5 to 399.5.
    const QRectF card = QRectF(_content->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath face;
    face.addRoundedRect(card, _options.cornerRadius, _options.cornerRadius);
    QPainter painter(this);
    paintBarrierAndPanel(painter, _options.barrierColor.value_or(overlayColors().barrier), face);
    painter.setPen(QPen(KestroColorsBuildContext::colors(this).border, 1));
    painter.drawPath(face);
}

void DialogRoute::resizeEvent(QResizeEvent* event)
{
    Route::resizeEvent(event);
    _layoutContent();
}

void DialogRoute::_layoutContent()
{
    const QSize hint = _content->sizeHint();
    const int width =
        std::min(std::clamp(hint.width(), _content->minimumWidth(), _content->maximumWidth()), this->width());
    // The height is asked for only once the width is settled, because wrapped text grows taller as
    // the card narrows.
    const int wished = _content->hasHeightForWidth() ? _content->heightForWidth(width) : hint.height();
    const int height =
        std::min(std::clamp(wished, _content->minimumHeight(), _content->maximumHeight()), this->height());
    _content->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}
