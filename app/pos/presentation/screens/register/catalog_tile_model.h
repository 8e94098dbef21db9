#pragma once

#include "core/models/menu_item.h"
#include "pos/presentation/screens/register/catalog_grid_model.h"

#include <QAbstractListModel>
#include <QList>

// One tile of the catalogue as the grid draws it.
struct CatalogTile {
    MenuItem item;
    TileSuggestion suggestion;

    bool operator==(const CatalogTile&) const = default;
};

// The visible items as a list model: the grid's view draws only the tiles in
// sight, so a large menu makes no widget per item. A change that keeps the
// items in place announces only the tiles that changed.
class CatalogTileModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit CatalogTileModel(QObject* parent = nullptr);

    void setTiles(QList<CatalogTile> tiles);
    const CatalogTile& tileAt(int row) const { return _tiles[row]; }
    // Announces the tiles showing this picture address (a picture arrived).
    void pictureArrived(const QString& url);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<CatalogTile> _tiles;
};
