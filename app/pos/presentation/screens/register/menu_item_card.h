#pragma once

#include <QSize>
#include <QStyledItemDelegate>

class MenuPictureCache;
struct CatalogTile;

// Draws one catalogue tile: picture (or placeholder) with its badges, name,
// reason, price and the stock text or add button; an out-of-stock tile at
// 55 % opacity. Tiles are painted, not widgets, so a grid of any size costs
// only the tiles in sight, and a changed tile repaints only its own cell.
class MenuItemCard : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr double pictureAspectRatio = 1.38;
    static constexpr int lowStockLimit = 5;

    explicit MenuItemCard(MenuPictureCache& pictures, QObject* parent = nullptr);

    void setTileSize(QSize size) { _tileSize = size; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // "<n> left", n the stock without its fraction.
    static QString stockText(double stockQty);

private:
    void _paintPicture(QPainter& painter, const QRectF& area, const CatalogTile& tile, const QWidget* view) const;
    void _paintText(QPainter& painter, const QRectF& area, const CatalogTile& tile, const QWidget* view) const;

    MenuPictureCache& _pictures;
    QSize _tileSize{185, 234};
};
