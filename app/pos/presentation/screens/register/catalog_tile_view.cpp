/*
 * Turns mouse input into one tap or one long press per tile and fits the grid to the width. A
 * press records the tile and starts the timer; whichever comes first, the timer, a move too far or
 * the release, decides the outcome. The recorded index is persistent, so a model reset in
 * mid-press cancels the gesture.
 */
#include "pos/presentation/screens/register/catalog_tile_view.h"

#include "core/utils/clock.h"
#include "pos/presentation/screens/register/catalog_grid_model.h"
#include "pos/presentation/screens/register/menu_item_card.h"

#include <QMouseEvent>
#include <QScrollBar>

namespace {

// In pixels, across plus down: 6 and 6 make 12 and still count as a press, while 7 and 6 make 13
// and cancel it.
constexpr int moveTolerance = 12;

} // namespace

CatalogTileView::CatalogTileView(const Clock& clock, QWidget* parent)
    : QListView(parent)
    , _longPress(clock.makeTimer(longPressTime, TimerKind::singleShot))
{
    setObjectName(QStringLiteral("catalogTiles"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(_longPress.get(), &ClockTimer::timeout, this, &CatalogTileView::_onLongPress);
}

CatalogTileView::~CatalogTileView() = default;

void CatalogTileView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    _pressed = indexAt(event->position().toPoint());
    _pressPoint = event->position().toPoint();
    _longPressFired = false;
    if (_pressed.isValid()) {
        _longPress->start();
    }
}

void CatalogTileView::mouseMoveEvent(QMouseEvent* event)
{
    // A finger that moves is scrolling, not pressing.
    if (_pressed.isValid() && (event->position().toPoint() - _pressPoint).manhattanLength() > moveTolerance) {
        _longPress->stop();
        _pressed = QPersistentModelIndex();
    }
    QListView::mouseMoveEvent(event);
}

// The press is copied and cleared before the signal goes out, so a handler that changes the model
// finds no press pending. A tap needs the release on the tile that was pressed and no long press
// fired.
void CatalogTileView::mouseReleaseEvent(QMouseEvent* event)
{
    _longPress->stop();
    const QPersistentModelIndex pressed = _pressed;
    _pressed = QPersistentModelIndex();
    if (event->button() != Qt::LeftButton || _longPressFired || !pressed.isValid()) {
        return;
    }
    if (indexAt(event->position().toPoint()) == pressed) {
        emit tileTapped(pressed.row());
    }
}

void CatalogTileView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    _layoutTiles();
}

// Derives the cell and tile size from the width. With 804 pixels and 4 columns a cell is (804 - 4)
// / 4 = 200 wide, and the tile is that less the spacing. On a very narrow view the cell stays at
// 60.
void CatalogTileView::_layoutTiles()
{
    // Room for the scroll bar is kept whether it shows or not, so that its
    // coming never wraps a row.
    const int available = contentsRect().width() - verticalScrollBar()->sizeHint().width();
    const int columns = CatalogGridModel::columnsFor(available);
    const int spacing = CatalogGridModel::tileSpacing;
    // A few pixels spare: a row exactly as wide as the viewport wraps.
    const int cellWidth = std::max(60, (available - 4) / columns);
    const int width = cellWidth - spacing;
    const int height = static_cast<int>(width / CatalogGridModel::tileAspectRatio(columns));
    const QSize size(width, height);
    if (size == _tileSize) {
        return;
    }
    _tileSize = size;
    setGridSize(QSize(cellWidth, height + spacing));
    verticalScrollBar()->setSingleStep(height / 6);
    // Whoever draws the tiles must have the new size before the items are laid out again.
    emit tileSizeChanged(size);
    doItemsLayout();
}

void CatalogTileView::_onLongPress()
{
    if (!_pressed.isValid()) {
        return;
    }
    // Set before the signal, so the release that follows is not taken as a tap as well.
    _longPressFired = true;
    emit tileLongPressed(_pressed.row());
}
