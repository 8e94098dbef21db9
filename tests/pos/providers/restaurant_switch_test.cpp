/*
 * Checks what a terminal keeps and what it hides when it is paired with a different restaurant or
 * again with the same one. The tests drive the real providers of the session fixture: they sell,
 * open shifts and fill the cart against one fake back end, sign out, then sign in to a second back
 * end or to the first again. After that they look at the provider state, the orders listed and the
 * database files on disk. The API client provider has to be invalidated after each sign-in, and
 * the address is then moved to a closed port to see what the terminal still knows by itself.
 */
#include "core/models/cart_item.h"
#include "core/models/checkout_result.h"
#include "core/models/create_order_payload.h"
#include "core/storage/local_database_service.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/providers/session_fixture.h"
#include "pos/providers/shift_notifier.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/auth_repository.h"
#include "pos/repositories/order_repository.h"
#include "support/await.h"
#include "support/file_bytes.h"
#include "support/loopback.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString zaraName = QStringLiteral("Zara Karahiwala"); // a customer Karahi Corner alone has

// Karahi Corner's pairing as a second restaurant's back end answers it: the
// same station, its own tenant.
Json tikkaTownLogin()
{
    // Location 1 and terminal 1 are the ids of the fixture's own pairing too, so of the ids in
    // this answer only the tenant's, 13 against 12, tells the two restaurants apart.
    return Json{{"token", "dvt_tikkatown_51c0"},
                {"tenant", {{"id", 13}, {"name", "Tikka Town"}, {"subdomain", "tikkatown"}}},
                {"locations",
                 Json::array({Json{
                     {"id", 1},
                     {"name", "Gulberg Branch"},
                     {"terminals", Json::array({Json{{"id", 1}, {"name", "Front Counter"}, {"is_default", true}}})}}})},
                {"default_location_id", 1}};
}

// Karahi Corner (tenant 12, the fixture's) works a shift, then the terminal
// is paired with Tikka Town (tenant 13), whose back end numbers its orders,
// shifts and customers exactly alike.
class RestaurantSwitchTest : public test::SessionFixture {
protected:
    // Needs an open shift, because the active shift is dereferenced for its server id. The client
    // uuid must be new for each sale, as it identifies both the order and its line.
    CheckoutResult sell(const QString& clientUuid, const MenuItem& item, int quantity)
    {
        CartItem line;
        // Item 101 sold under pos_1_1 gives the line id 101_pos_1_1.
        line.lineId = QStringLiteral("%1_%2").arg(item.id).arg(clientUuid);
        line.menuId = item.id;
        line.name = item.name;
        line.price = item.price;
        line.quantity = quantity;
        CreateOrderPayload sale;
        sale.cart = Json::array({line.toJson()});
        sale.orderType = QStringLiteral("counter");
        sale.paymentMethod = QStringLiteral("cash");
        // Enough for the dearest sale made here, two karahi at 1450, which is 2900 before tax.
        sale.amountTendered = 5000;
        sale.clientUuid = clientUuid;
        sale.staffId = 7;
        sale.shiftId = read(shiftProvider).state().activeShift->serverShiftId;
        return test::await(read(orderRepositoryProvider).submitOrder(sale));
    }

    // Returns void because ASSERT_TRUE can only be used in such functions. A failure ends this
    // helper, not the test that called it.
    void openShift() { ASSERT_TRUE(test::await(read(shiftProvider).openShift(5000))); }

    // What the sign-in route does once a pairing succeeds: everything built
    // on the API client starts afresh.
    void pairTikkaTown()
    {
        // Has to run before the address changes below, since the answer of the first back end is
        // the template for the second one's. Only the tenant fields are then replaced, so staff
        // and menu keep the same ids in both restaurants.
        const Json bootstrap = test::await(read(authRepositoryProvider).getBootstrap());
        Json tikkaTownBootstrap = bootstrap;
        tikkaTownBootstrap["tenant_id"] = 13;
        tikkaTownBootstrap["tenant"] = {{"id", 13}, {"name", "Tikka Town"}, {"subdomain", "tikkatown"}};
        _tikkaTown.setReply("GET", "/bootstrap",
                            test::jsonReply(200, {{"success", true}, {"data", tikkaTownBootstrap}}));
        _tikkaTown.setReply("POST", "/auth/login",
                            test::jsonReply(200, {{"success", true}, {"data", tikkaTownLogin()}}));
        // The scripted replies are in place before the address moves, so the sign-in already meets
        // Tikka Town's answers.
        pointApiAt(_tikkaTown.port());
        ASSERT_TRUE(test::await(read(authProvider).loginTenant("owner@tikkatown.test", "devpass123", "tikkatown")))
            << read(authProvider).state().errorMessage.value_or(QString()).toStdString();
        _container.invalidate(apiClientProvider);
    }

    // Finds the databases put away for tenant 12 in the folder of the live one. The list is empty
    // while nothing has been set aside.
    QStringList setAside() const
    {
        const QDir databases = QFileInfo(LocalDatabaseService::filePath()).dir();
        QStringList paths;
        for (const QString& name : databases.entryList({QStringLiteral("kestro_pos_local-tenant12-*.db")})) {
            // entryList gives bare file names, so the folder is added to make paths that can be
            // opened.
            paths.append(databases.filePath(name));
        }
        return paths;
    }

    // Runs beside the fixture's own back end on another port, with its own records, so a test can
    // switch between the two by address alone.
    test::FakeBackend _tikkaTown;
};

// Fills each kind of local record for tenant 12, pairs tenant 13 and expects none of it to show,
// while the old database stays on disk unchanged.
TEST_F(RestaurantSwitchTest, NoneOfTheFirstRestaurantsOrdersCustomersOrShiftsReachTheNext)
{
    cacheSeedBootstrap();
    openShift();
    ASSERT_EQ(sell(QStringLiteral("pos_1_1"), test::karahi, 2).orderId, 1001);
    ASSERT_EQ(sell(QStringLiteral("pos_2_1"), test::kebab, 1).orderId, 1002);
    ASSERT_TRUE(
        test::await(read(customerProvider)
                        .createQuickCustomer({zaraName, QStringLiteral("03331112222"), std::nullopt, false, 0, 30})));
    // The chai goes to the parked ticket and the lemonade stays in the cart, so both places hold
    // something that the pairing has to clear.
    read(cartProvider).addItem(test::chai);
    read(cartProvider).parkTicket();
    read(cartProvider).addItem(test::lemonade);
    // Signed out the way "Switch Restaurant" does, with nothing left to send.
    test::await(read(authProvider).logoutTenant());
    // SQLite can keep recent writes outside the main file while a connection is open. Closing
    // first makes these bytes a fair reference for the comparison at the end.
    test::await(read(localDatabaseServiceProvider).close());
    const QByteArray karahiCornerFile = test::fileBytes(LocalDatabaseService::filePath());

    pairTikkaTown();

    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(read(cartProvider).isCartEmpty());
    EXPECT_FALSE(read(cartProvider).parkedTicket().has_value());

    // Offline, the till and the search have only this terminal's own records.
    pointApiAt(test::closedPort());
    test::await(read(shiftProvider).checkCurrentShift());
    EXPECT_FALSE(read(shiftProvider).state().hasActiveShift);
    test::await(read(customerProvider).searchCustomers(QStringLiteral("Zara")));
    EXPECT_TRUE(read(customerProvider).state().searchResults.isEmpty());

    // Tikka Town's own shift 41 and order 1001: one naan.
    pointApiAt(_tikkaTown.port());
    openShift();
    EXPECT_EQ(read(shiftProvider).state().activeShift->openingFloat, 5000);
    const CheckoutResult naan = sell(QStringLiteral("pos_3_1"), test::naan, 1);
    // The same number as Karahi Corner's first order, so a leftover row of that restaurant would
    // be mistaken for this sale.
    ASSERT_EQ(naan.orderId, 1001);
    test::await(read(customerProvider).searchCustomers(QStringLiteral("Zara")));
    EXPECT_TRUE(read(customerProvider).state().searchResults.isEmpty());

    OrdersNotifier& hub = read(ordersProvider);
    test::await(hub.loadOrders());
    // Orders 1001 and 1002 of the first restaurant would make the list longer than one.
    ASSERT_EQ(hub.state().allOrders.size(), 1);
    const OrderSummary shown = hub.state().allOrders.first();
    EXPECT_EQ(shown.orderId, 1001);
    EXPECT_EQ(shown.total, naan.total);
    EXPECT_EQ(shown.clientUuid, QStringLiteral("pos_3_1"));

    // Tikka Town's shift and sale must neither put away another file nor write to the one already
    // set aside.
    EXPECT_EQ(setAside(), aside);
    EXPECT_EQ(test::fileBytes(aside.first()), karahiCornerFile);
}

// The counterpart of the test above: with the tenant unchanged, the database stays in place and
// the cart, the shift and the order survive the sign-out.
TEST_F(RestaurantSwitchTest, PairingTheSameRestaurantAgainKeepsItsRecords)
{
    cacheSeedBootstrap();
    openShift();
    ASSERT_EQ(sell(QStringLiteral("pos_1_1"), test::karahi, 2).orderId, 1001);
    read(cartProvider).addItem(test::lemonade);
    test::await(read(authProvider).logoutTenant());

    ASSERT_TRUE(test::await(read(authProvider).loginTenant("owner@karahicorner.test", "devpass123", "karahicorner")));
    _container.invalidate(apiClientProvider);

    EXPECT_TRUE(setAside().isEmpty());
    EXPECT_FALSE(read(cartProvider).isCartEmpty()) << "the ticket stays with its restaurant";
    // With no server to ask, the open shift and order 1001 can only come from the local database.
    pointApiAt(test::closedPort());
    OrdersNotifier& hub = read(ordersProvider);
    test::await(read(shiftProvider).checkCurrentShift());
    EXPECT_TRUE(read(shiftProvider).state().hasActiveShift);
    test::await(hub.loadOrders());
    ASSERT_EQ(hub.state().allOrders.size(), 1);
    EXPECT_EQ(hub.state().allOrders.first().orderId, 1001);
}

} // namespace
