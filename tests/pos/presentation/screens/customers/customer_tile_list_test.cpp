/*
 * Checks that the customer list builds tiles for the rows in view and reuses them while scrolling.
 * The fixture shows a real list at a fixed size, a test fills it through setCustomers() and
 * scrolls by row, and the tiles are then read back from the list or tapped.
 */
#include "pos/presentation/screens/customers/customer_tile_list.h"

#include "core/theme/app_theme.h"
#include "pos/presentation/screens/customers/customer_tile.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"

#include <QAbstractButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// The id is 1000 plus the row, so a tile's customer tells which row it shows. Even rows have a
// tab, and every fourth one owes 1,200.
QList<CustomerModel> regulars(int count)
{
    QList<CustomerModel> customers;
    for (int index = 0; index < count; ++index) {
        CustomerModel customer;
        customer.id = 1000 + index;
        customer.name = QStringLiteral("Regular %1").arg(index);
        customer.tabEnabled = index % 2 == 0;
        customer.creditLimit = 5000;
        customer.currentTabBalance = index % 4 == 0 ? 1200 : 0;
        customers.append(customer);
    }
    return customers;
}

class CustomerTileListTest : public ::testing::Test {
protected:
    CustomerTileListTest()
    {
        AppTheme::light().apply(_list);
        // The height decides how many rows are in view, and the limit of six tiles below depends
        // on it.
        _list.resize(900, 600);
        _list.show();
    }

    QList<qint64> shownIds() const
    {
        QList<qint64> ids;
        for (const CustomerTile* tile : _list.visibleTiles()) {
            ids.append(tile->customer().id);
        }
        return ids;
    }

    CustomerTileList _list;
};

TEST_F(CustomerTileListTest, BuildsTilesOnlyForTheRowsInView)
{
    _list.setCustomers(regulars(20'000), true);
    const QList<qint64> first = shownIds();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.first(), 1000);
    EXPECT_LE(first.size(), 6);

    _list.scrollToRow(12'345);
    const QList<qint64> later = shownIds();
    ASSERT_FALSE(later.isEmpty());
    EXPECT_EQ(later.first(), 1000 + 12'345);
    // Counts the tiles that exist under the viewport, hidden ones included, so a list that made
    // new tiles without reusing old ones would go over the bound.
    EXPECT_LE(_list.viewport()->findChildren<CustomerTile*>().size(), 2 * first.size());
}

TEST_F(CustomerTileListTest, ARecycledTileActsForItsNewCustomer)
{
    _list.setCustomers(regulars(50), true);
    // Scrolling puts row 30 at the top, so the first visible tile belongs to id 1030. Its button
    // and object name must both follow that customer and not an earlier one.
    _list.scrollToRow(30);
    CustomerModel attached;
    QObject::connect(&_list, &CustomerTileList::attachTapped, &_list,
                     [&attached](const CustomerModel& customer) { attached = customer; });

    CustomerTile* tile = _list.visibleTiles().first();
    test::tap(tile->findChild<QAbstractButton*>(QStringLiteral("customerAttach")));

    EXPECT_EQ(attached.id, 1030);
    EXPECT_EQ(tile->objectName(), QStringLiteral("customerTile_1030"));
}

} // namespace
