#include "pos/presentation/screens/orders/order_detail_panel_controller.h"

#include "pos/presentation/screens/orders/orders_fixture.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

OrderDetail unpaidTable()
{
    OrderDetail order;
    order.orderId = 1001;
    order.total = 2400;
    OrderItemDetail karahi;
    karahi.id = 101;
    karahi.name = QStringLiteral("Chicken Karahi");
    karahi.price = 1200;
    karahi.quantity = 2;
    order.cart = {karahi};
    return order;
}

class OrderDetailPanelControllerTest : public test::OrdersFixture {
protected:
    OrderDetailPanelController& panel()
    {
        if (!_panel) {
            _panel = std::make_unique<OrderDetailPanelController>(read(cartProvider), read(ordersProvider),
                                                                  read(printerOrderDispatcherProvider));
        }
        return *_panel;
    }

    std::unique_ptr<OrderDetailPanelController> _panel;
};

struct RecallCase {
    const char* name;
    bool hasCart;
    std::optional<RecallChoice> choice;
    bool expectedRecalled;
    bool expectedParked;
};

void PrintTo(const RecallCase& value, std::ostream* out)
{
    *out << value.name;
}

class Recall : public OrderDetailPanelControllerTest, public ::testing::WithParamInterface<RecallCase> { };

QCoro::Task<std::optional<RecallChoice>> answer(QStringList* asked, std::optional<RecallChoice> choice,
                                                QString question)
{
    asked->append(question);
    co_return choice;
}

TEST_P(Recall, AsksFirstOverAFullCartAndDoesWhatWasChosen)
{
    const RecallCase& value = GetParam();
    CartNotifier& cart = read(cartProvider);
    if (value.hasCart) {
        cart.addCustomItem(std::nullopt, QStringLiteral("Lassi"), 2, 250);
        cart.addCustomItem(std::nullopt, QStringLiteral("Raita"), 1, 120);
    }
    const CartState before = cart.state();
    QStringList asked;
    const std::optional<RecallChoice> choice = value.choice;
    OrderDetailPanelController::AskRecallChoice ask = [&asked, choice](QString question) {
        return answer(&asked, choice, std::move(question));
    };

    const bool recalled = test::await(panel().recall(unpaidTable(), ask));

    EXPECT_EQ(recalled, value.expectedRecalled);
    EXPECT_EQ(asked, value.hasCart ? QStringList{OrderDetailPanelController::recallQuestion(3, 1001)} : QStringList{});
    if (value.expectedRecalled) {
        EXPECT_EQ(cart.state().activeOrderId, 1001);
        EXPECT_EQ(cart.state().totalItemsCount(), 2);
    } else {
        EXPECT_EQ(cart.state(), before);
    }
    EXPECT_EQ(cart.parkedTicket().has_value(), value.expectedParked);
    if (value.expectedParked) {
        EXPECT_EQ(cart.parkedTicket()->totalItemsCount(), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, Recall,
                         ::testing::Values(RecallCase{"empty cart", false, std::nullopt, true, false},
                                           RecallCase{"dismissed", true, std::nullopt, false, false},
                                           RecallCase{"cancel", true, RecallChoice::cancel, false, false},
                                           RecallCase{"discard", true, RecallChoice::discard, true, false},
                                           RecallCase{"park", true, RecallChoice::park, true, true}));

TEST(OrderDetailPanelQuestion, NamesTheItemCountAndTheOrder)
{
    EXPECT_EQ(OrderDetailPanelController::recallQuestion(3, 0),
              QStringLiteral("You currently have 3 items in the active register cart. What would you like to do "
                             "before recalling Order #0?"));
}

TEST_F(OrderDetailPanelControllerTest, AReprintRunsOnceAtATimeAndSaysSoOnlyWhenPrinted)
{
    keepClockRunning();
    const OrderDetail order = unpaidTable();
    QCoro::Task<std::optional<QString>> first = panel().reprintReceipt(order, nullptr);
    EXPECT_TRUE(panel().state().isPrintingReceipt);
    EXPECT_FALSE(panel().state().isPrintingKitchen);

    EXPECT_EQ(test::await(panel().reprintReceipt(order, nullptr)), std::nullopt);
    EXPECT_EQ(test::await(std::move(first)), QStringLiteral("Tax invoice reprinted for Order #1001"));

    EXPECT_FALSE(panel().state().isPrintingReceipt);
    EXPECT_FALSE(test::await(_cashierPrinter->nextJob()).isEmpty());
    EXPECT_EQ(_cashierPrinter->jobs().size(), 1);

    _cashierPrinter.reset(); // the printer is switched off
    EXPECT_EQ(test::await(panel().reprintReceipt(order, nullptr)), std::nullopt);
    EXPECT_FALSE(panel().state().isPrintingReceipt);
}

TEST_F(OrderDetailPanelControllerTest, AGuestCheckOfAnUnnumberedOrderAsksTheBackEndNothing)
{
    OrderDetail order = unpaidTable();
    order.orderId = 0;
    order.clientUuid = QStringLiteral("pos_1741500000000_1");
    order.customer = Json{{"table_number", ""}};
    keepClockRunning();
    _backend.clearRequests();

    EXPECT_EQ(test::await(panel().printGuestCheck(order, nullptr)), QStringLiteral("Guest check printed for Table "));

    for (const test::RecordedRequest& request : _backend.requests()) {
        EXPECT_FALSE(request.path.contains(QStringLiteral("provisional"))) << request.path.toStdString();
    }
}

} // namespace
