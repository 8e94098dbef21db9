/*
 * Scrolls a long list of customers with few widgets. setCustomers() works out each row's top and
 * height in advance; _layoutVisible() then matches tiles to the rows in view, on new data,
 * resizing and scrolling alike. A tile is either in _tilesByRow or among the spares, and
 * _takeTile() makes a new one only when no spare is left.
 */
#include "pos/presentation/screens/customers/customer_tile_list.h"

#include "pos/presentation/screens/customers/customer_tile.h"

#include <QScrollBar>

#include <algorithm>

CustomerTileList::CustomerTileList(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("customerList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
}

void CustomerTileList::setCustomers(const QList<CustomerModel>& customers, bool isHouseCreditOn)
{
    _rows.clear();
    _rows.reserve(customers.size());
    // Heights of 132 and 206 with a gap of 8 give tops of 0 and 140, and a content height of 354 -
    // 8 = 346. An empty list would give -8, which is raised to 0.
    int top = 0;
    for (const CustomerModel& customer : customers) {
        const CustomerTilePresentation tile = CustomerTilePresentation::of(customer, isHouseCreditOn);
        const int height = CustomerTile::heightFor(tile);
        _rows.append({customer, tile, top, height});
        top += height + gap;
    }
    _contentHeight = std::max(0, top - gap);
    // Every tile shows its new row: none keeps an old customer by its index.
    for (CustomerTile* tile : std::as_const(_tilesByRow)) {
        _spareTiles.append(tile);
    }
    _tilesByRow.clear();
    _updateScrollRange();
    _layoutVisible();
}

QList<CustomerTile*> CustomerTileList::visibleTiles() const
{
    QList<CustomerTile*> tiles;
    // QHash keeps no order, so the rows are sorted to return the tiles from top to bottom.
    QList<qsizetype> rows = _tilesByRow.keys();
    std::sort(rows.begin(), rows.end());
    for (const qsizetype row : rows) {
        tiles.append(_tilesByRow.value(row));
    }
    return tiles;
}

void CustomerTileList::scrollToRow(qsizetype row)
{
    if (row >= 0 && row < _rows.size()) {
        // The scroll bar limits the value to its range, so a row near the end may stop below the
        // top.
        verticalScrollBar()->setValue(_rows[row].top);
    }
}

void CustomerTileList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    _updateScrollRange();
    _layoutVisible();
}

void CustomerTileList::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    // Positions are computed from the scroll bar's value, so the deltas are not needed.
    _layoutVisible();
}

void CustomerTileList::_updateScrollRange()
{
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, _contentHeight - viewport()->height()));
}

void CustomerTileList::_layoutVisible()
{
    const int offset = verticalScrollBar()->value();
    const int bottom = offset + viewport()->height();
    // The first row whose bottom edge lies below the top of the view.
    const auto first = std::partition_point(_rows.cbegin(), _rows.cend(),
                                            [offset](const Row& row) { return row.top + row.height <= offset; });
    // At offset 140 a first row ending at 132 is skipped and the second is first. The binary
    // search works because bottom edges grow with the row.
    const qsizetype firstRow = first - _rows.cbegin();
    qsizetype lastRow = firstRow;
    while (lastRow < _rows.size() && _rows[lastRow].top < bottom) {
        ++lastRow;
    }

    // Tiles that left the view are released first, so the rows entering it can reuse them.
    for (auto tile = _tilesByRow.begin(); tile != _tilesByRow.end();) {
        if (tile.key() < firstRow || tile.key() >= lastRow) {
            _spareTiles.append(tile.value());
            tile = _tilesByRow.erase(tile);
        } else {
            ++tile;
        }
    }
    for (qsizetype row = firstRow; row < lastRow; ++row) {
        CustomerTile* tile = _tilesByRow.value(row);
        // Only a row without a tile is presented; the others are just moved.
        if (tile == nullptr) {
            tile = _takeTile();
            tile->present(_rows[row].customer, _rows[row].tile);
            _tilesByRow.insert(row, tile);
        }
        tile->setGeometry(0, _rows[row].top - offset, viewport()->width(), _rows[row].height);
        tile->show();
    }
    // Hiding waits until the end, so a tile reused in this pass is not hidden and shown again.
    for (CustomerTile* tile : std::as_const(_spareTiles)) {
        tile->hide();
    }
}

CustomerTile* CustomerTileList::_takeTile()
{
    if (!_spareTiles.isEmpty()) {
        return _spareTiles.takeLast();
    }
    // The viewport owns the tile. Its signals are connected once, here, and stay connected through
    // every reuse.
    auto* tile = new CustomerTile(viewport());
    connect(tile, &CustomerTile::passbookTapped, this, &CustomerTileList::passbookTapped);
    connect(tile, &CustomerTile::settleTapped, this, &CustomerTileList::settleTapped);
    connect(tile, &CustomerTile::editTapped, this, &CustomerTileList::editTapped);
    connect(tile, &CustomerTile::attachTapped, this, &CustomerTileList::attachTapped);
    return tile;
}
