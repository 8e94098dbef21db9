#include "pos/presentation/screens/register/catalog_tile_model.h"
#include "pos/presentation/screens/register/catalog_tile_view.h"
#include "pos/presentation/screens/register/menu_item_card.h"
#include "pos/presentation/screens/register/menu_picture_cache.h"

#include "core/theme/app_theme.h"
#include "support/manual_clock.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

QList<CatalogTile> tilesOf(int count)
{
    QList<CatalogTile> tiles;
    for (int index = 0; index < count; ++index) {
        MenuItem item;
        item.id = index + 1;
        item.name = QStringLiteral("Item %1").arg(index + 1);
        item.price = 100 + index;
        tiles.append({item, {}});
    }
    return tiles;
}

} // namespace

// A tile that changes in place is announced alone, so only its cell repaints;
// another set of items is a new grid.
TEST(CatalogTileModel, AChangedTileIsAnnouncedAlone)
{
    CatalogTileModel model;
    model.setTiles(tilesOf(5));
    QList<std::pair<int, int>> changed; // first and last row of each announcement
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                     [&changed](const QModelIndex& first, const QModelIndex& last) {
                         changed.append({first.row(), last.row()});
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [&resets] { ++resets; });

    QList<CatalogTile> soldOut = tilesOf(5);
    soldOut[3].item.isAvailable = false;
    model.setTiles(soldOut);

    EXPECT_EQ(changed, (QList<std::pair<int, int>>{{3, 3}}));
    EXPECT_EQ(resets, 0);

    model.setTiles(tilesOf(4));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(changed.size(), 1);
}

// What the badge paints is told to assistive technology: the stock of a
// counted item, a sold-out mark, nothing for an item whose stock is not counted.
TEST(CatalogTileModel, TellsTheStockItsTilePaints)
{
    QList<CatalogTile> tiles = tilesOf(3);
    tiles[0].item.isTracked = true;
    tiles[0].item.stockQty = 3.7;
    tiles[1].item.isTracked = true;
    tiles[1].item.isAvailable = false;
    CatalogTileModel model;
    model.setTiles(tiles);

    const auto stock = [&model](int row) { return model.index(row).data(Qt::AccessibleDescriptionRole).toString(); };
    EXPECT_EQ(stock(0), QStringLiteral("3 left"));
    EXPECT_EQ(stock(1), QStringLiteral("OUT OF STOCK"));
    EXPECT_EQ(stock(2), QString());
    EXPECT_EQ(model.index(0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Item 1"));
}

// The grid paints its tiles: a large menu makes no widget per item.
TEST(CatalogTileView, TwoThousandItemsMakeNoWidgetPerItem)
{
    test::ManualClock clock{QDateTime(QDate(2025, 3, 9), QTime(10, 5))};
    MenuPictureCache pictures;
    CatalogTileModel model;
    model.setTiles(tilesOf(2000));
    CatalogTileView view(clock);
    MenuItemCard card(pictures);
    view.setModel(&model);
    view.setItemDelegate(&card);
    QObject::connect(&view, &CatalogTileView::tileSizeChanged, &card, &MenuItemCard::setTileSize);
    AppTheme::light().apply(view);
    view.resize(1000, 700);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    test::runPostedEvents();

    EXPECT_LT(view.findChildren<QWidget*>().size(), 20);
    int firstRow = 0;
    while (view.visualRect(model.index(firstRow)).top() == view.visualRect(model.index(0)).top()) {
        ++firstRow;
    }
    EXPECT_EQ(firstRow, 5) << "five columns at 1,000 wide";
    EXPECT_FALSE(view.grab().isNull());
}
