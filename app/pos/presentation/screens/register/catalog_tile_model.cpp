/*
 * Holds the catalogue's tiles as rows and tells the attached view no more than it needs about
 * changes. setTiles replaces the list or updates single rows, and pictureArrived has rows
 * repainted without touching their data. tileAt hands out the full tile, since data covers only
 * the name and the accessible texts.
 */
#include "pos/presentation/screens/register/catalog_tile_model.h"

#include "pos/presentation/screens/register/menu_item_card.h"

#include <algorithm>

CatalogTileModel::CatalogTileModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

// Items keep their places when the new list has the same length and the same ids in the same
// order. Ids 1, 2, 3 with one new stock figure update one row; 1, 3, 2 resets the model, which
// also makes persistent indexes invalid.
void CatalogTileModel::setTiles(QList<CatalogTile> tiles)
{
    const bool keepsPlaces = tiles.size() == _tiles.size()
        && std::equal(tiles.cbegin(), tiles.cend(), _tiles.cbegin(),
                      [](const CatalogTile& next, const CatalogTile& shown) { return next.item.id == shown.item.id; });
    if (!keepsPlaces) {
        beginResetModel();
        _tiles = std::move(tiles);
        endResetModel();
        return;
    }
    for (qsizetype row = 0; row < tiles.size(); ++row) {
        if (tiles[row] != _tiles[row]) {
            _tiles[row] = tiles[row];
            const QModelIndex changed = index(static_cast<int>(row));
            emit dataChanged(changed, changed);
        }
    }
}

void CatalogTileModel::pictureArrived(const QString& url)
{
    for (qsizetype row = 0; row < _tiles.size(); ++row) {
        if (_tiles[row].item.thumb == url) {
            const QModelIndex changed = index(static_cast<int>(row));
            emit dataChanged(changed, changed);
        }
    }
}

int CatalogTileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_tiles.size());
}

QVariant CatalogTileModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _tiles.size()) {
        return {};
    }
    const MenuItem& item = _tiles[index.row()].item;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return item.name;
    }
    // The stock the tile's badge shows, for whoever cannot see it.
    if (role == Qt::AccessibleDescriptionRole) {
        if (!item.isAvailable) {
            return QStringLiteral("OUT OF STOCK");
        }
        // An item whose stock isn't tracked has no figure to read out, so its description is
        // empty.
        return item.isTracked ? MenuItemCard::stockText(item.stockQty) : QString();
    }
    return {};
}
