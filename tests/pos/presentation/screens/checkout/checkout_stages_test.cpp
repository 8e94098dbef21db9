#include "pos/presentation/screens/checkout/checkout_stages.h"

#include "checkout_fixture.h"
#include "core/controls/kestro_async_button.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/components/printer_failure_dialog.h"
#include "pos/presentation/screens/checkout/checkout_success_stage.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/providers/settled_sale_prints_provider.h"
#include "pos/services/printer/dispatch/printing_fixture.h"
#include "pos/services/settled_sale_prints.h"
#include "support/await.h"
#include "support/capture_printer.h"
#include "support/loopback.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "support/wait_until.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Prints wait on real timers; the time of day stands still.
test::FrozenTimeClock& realTimers()
{
    static test::FrozenTimeClock clock(QDateTime(QDate(2025, 3, 9), QTime(10, 5)));
    return clock;
}

QCoro::Task<> topologyLoaded(PrinterTopologyNotifier& topology)
{
    co_await topology.firstLoad();
}

constexpr qint64 cashierId = 11;
constexpr qint64 kitchenId = 12;

// The cart panel's part as a cashier meets it: the checkout stage in a
// window, then the success stage once the sale settled, the cart cleared.
class CheckoutStagesTest : public test::CheckoutFixture {
protected:
    CheckoutStagesTest()
        : CheckoutFixture(&realTimers())
    {
        container().overrideWith(printerFailurePresenterProvider,
                                 [](ProviderContainer&) { return std::make_unique<PrinterFailureDialogPresenter>(); });
        _panel = new QWidget();
        _panelLayout = new QVBoxLayout(_panel);
        _panelLayout->setContentsMargins(0, 0, 0, 0);
        _navigator.resize(380, 880);
        _navigator.push(new PageRoute(_panel));
        _navigator.show();
    }

    void servePrinters(quint16 cashierPort)
    {
        _backend.setReply(
            QStringLiteral("GET"), QStringLiteral("/printers/topology"),
            {200,
             Json{{"success", true},
                  {"data",
                   Json{{"available_printers",
                         Json::array({test::PrintingFixture::printerJson(test::PrintingFixture::branchPrinter(
                                          cashierId, QStringLiteral("Counter"), cashierPort)),
                                      test::PrintingFixture::printerJson(test::PrintingFixture::branchPrinter(
                                          kitchenId, QStringLiteral("Pass"), _kitchen.port()))})},
                        {"prep_stations", Json::array()},
                        {"terminal_config",
                         Json{{"cashier_printer_id", cashierId},
                              {"base_kitchen_printer_id", kitchenId},
                              {"kitchen_routing_mode", "single"}}}}}}});
    }

    void show(QWidget* stage)
    {
        while (QLayoutItem* item = _panelLayout->takeAt(0)) {
            item->widget()->deleteLater();
            delete item;
        }
        _panelLayout->addWidget(stage);
        test::runPostedEvents();
    }

    // The checkout stage; a settled sale clears the cart and shows the
    // success stage with `autoClearDelay`.
    void openCheckout(std::optional<int> autoClearDelay)
    {
        show(CheckoutStages::makeCheckoutDrawerStage(
            container(), [] {},
            [this, autoClearDelay](const CheckoutResult& result) {
                _completed.push_back(result);
                read(cartProvider).clearCart();
                show(CheckoutStages::makeCheckoutSuccessStage(
                    container(), result, [this] { ++_newOrders; }, autoClearDelay));
            }));
    }

    template <typename T = QWidget> T* find(const char* objectName)
    {
        return _navigator.findChild<T*>(QString::fromLatin1(objectName));
    }

    void settleWithQuickAmount(int index)
    {
        test::tap(find<KestroAsyncButton>(QStringLiteral("quickAmount%1").arg(index).toLatin1().constData()));
        test::tap(find<KestroAsyncButton>("settleButton"));
        ASSERT_TRUE(
            test::waitUntil(&read(cartProvider), &NotifierBase::changed, [this] { return !_completed.empty(); }));
        test::runPostedEvents();
    }

    // "Tax Invoice" on the success stage, until its print has ended.
    void printInvoiceAgain()
    {
        auto* stage = find<CheckoutSuccessStage>("checkoutSuccessStage");
        ASSERT_NE(stage, nullptr);
        test::tap(find<KestroAsyncButton>("taxInvoiceButton"));
        CheckoutSuccessController& controller = stage->controller();
        ASSERT_TRUE(test::waitUntil(&controller, &NotifierBase::changed,
                                    [&controller] { return !controller.state().isPrintingReceipt; }));
        test::runPostedEvents();
    }

    std::optional<QString> notice()
    {
        auto* message = _navigator.findChild<QLabel*>(QStringLiteral("snackBarMessage"));
        return message != nullptr && message->isVisible() ? std::optional<QString>(message->text()) : std::nullopt;
    }

    test::CapturePrinter _cashier;
    test::CapturePrinter _kitchen;
    Navigator _navigator;
    QWidget* _panel = nullptr;
    QVBoxLayout* _panelLayout = nullptr;
    int _newOrders = 0;
};

} // namespace

TEST_F(CheckoutStagesTest, ASettledSalePrintsItsReceiptThenItsDocketEvenWhenTheStageClearsAtOnce)
{
    servePrinters(_cashier.port());
    add(test::karahi);
    add(test::naan, 2);
    openCheckout(0);
    settleWithQuickAmount(2); // 2500 for (1450 + 300) + 16 % = 2030

    EXPECT_EQ(orderRequests().size(), 1);
    ASSERT_EQ(_completed.size(), 1u);
    EXPECT_GT(_completed.front().changeDue, 0);
    const QList<QByteArray> receipts = test::PrintingFixture::jobsOf(_cashier, 1);
    const QList<QByteArray> dockets = test::PrintingFixture::jobsOf(_kitchen, 1);
    ASSERT_EQ(receipts.size(), 1);
    ASSERT_EQ(dockets.size(), 1);
    EXPECT_LT(_cashier.connections().front().acceptedAt, _kitchen.connections().front().acceptedAt);
    EXPECT_TRUE(dockets.front().contains("[ 2x ]  GARLIC NAAN"));
    EXPECT_EQ(_newOrders, 1) << "a delay of 0 clears the stage at once";
}

// A table settled after its rounds: the kitchen gets only the lines it has not
// had, as the round after the last; with nothing new it gets no docket at all.
TEST_F(CheckoutStagesTest, ASettledTableSendsTheKitchenOnlyWhatItHasNotHad)
{
    servePrinters(_cashier.port());
    add(test::karahi);
    add(test::naan, 2);
    const QList<CartItem> lines = read(cartProvider).state().items;
    ASSERT_EQ(lines.size(), 2);
    openCheckout(std::nullopt);
    settleWithQuickAmount(2);
    test::PrintingFixture::jobsOf(_cashier, 1);
    test::PrintingFixture::jobsOf(_kitchen, 1);
    const CheckoutResult sale = _completed.front();
    const CartItem firedKarahi = lines.front().copyWith({.isFired = true, .orderBatchId = 7, .batchNumber = 1});
    SettledSalePrints& prints = read(settledSalePrintsProvider);

    const CartState withANewLine = CartState().copyWith({.items = QList<CartItem>{firedKarahi, lines.back()}});
    test::await(prints.print(sale, KitchenShare::of(withANewLine)));
    const QByteArray docket = test::PrintingFixture::jobsOf(_kitchen, 2).back();
    EXPECT_TRUE(docket.contains("[ 2x ]  GARLIC NAAN"));
    EXPECT_FALSE(docket.contains("CHICKEN KARAHI")) << "fired in round 1 already";
    EXPECT_TRUE(docket.contains("#2"));

    const CartState allFired = CartState().copyWith({.items = QList<CartItem>{firedKarahi}});
    test::await(prints.print(sale, KitchenShare::of(allFired)));
    test::PrintingFixture::jobsOf(_cashier, 3);
    EXPECT_EQ(_kitchen.connections().size(), 2);
}

TEST_F(CheckoutStagesTest, TheSuccessStageShowsTheChangeAndPrintsTheInvoiceAgainWithANotice)
{
    servePrinters(_cashier.port());
    add(test::karahi);
    openCheckout(std::nullopt);
    settleWithQuickAmount(2);
    EXPECT_EQ(find<QLabel>("changeDueAmount")->text(), CurrencyFormatter::format(_completed.front().changeDue));
    test::PrintingFixture::jobsOf(_cashier, 1);
    test::PrintingFixture::jobsOf(_kitchen, 1);

    printInvoiceAgain();
    test::PrintingFixture::jobsOf(_cashier, 2);
    EXPECT_EQ(notice(), QStringLiteral("Tax invoice printed successfully."));
}

TEST_F(CheckoutStagesTest, AnUnreachablePrinterOpensTheFailureDialogAndNoNotice)
{
    servePrinters(test::closedPort());
    add(test::karahi);
    openCheckout(std::nullopt);
    settleWithQuickAmount(2);
    test::PrintingFixture::jobsOf(_kitchen, 1);

    printInvoiceAgain();
    EXPECT_NE(find("printerFailureDialog"), nullptr);
    EXPECT_EQ(notice(), std::nullopt);
}

TEST_F(CheckoutStagesTest, AnOfflineSaleCompletesAndItsDocketHasTheCartLines)
{
    servePrinters(_cashier.port());
    add(test::karahi);
    add(test::naan, 2);
    test::await(topologyLoaded(read(printerTopologyProvider))); // the printers are known before the link goes
    goOffline();
    openCheckout(std::nullopt);
    settleWithQuickAmount(2);
    ASSERT_EQ(_completed.size(), 1u);
    EXPECT_TRUE(_completed.front().isOffline);
    const QList<QByteArray> dockets = test::PrintingFixture::jobsOf(_kitchen, 1);
    ASSERT_FALSE(dockets.isEmpty());
    EXPECT_TRUE(dockets.front().contains("[ 1x ]  CHICKEN KARAHI"));
    EXPECT_TRUE(dockets.front().contains("[ 2x ]  GARLIC NAAN"));
}

// The window of the register's cart panel: the house-credit tender without
// a customer keeps its heading, its explanation and its button together, the
// button in sight above Settle (the tenders' panels share the cash pad's height).
TEST_F(CheckoutStagesTest, HouseCreditWithoutACustomerShowsItsButtonUnderItsExplanation)
{
    _navigator.resize(380, 720);
    add(test::karahi);
    openCheckout(std::nullopt);
    test::tap(find<KestroAsyncButton>("tenderCreditTab"));
    test::runPostedEvents();

    QWidget* heading = find("khataCustomerRequired");
    QWidget* select = find("selectCustomerButton");
    QWidget* settle = find("settleButton");
    ASSERT_TRUE(heading != nullptr && select != nullptr && settle != nullptr);
    const QRect headingRect(heading->mapTo(&_navigator, QPoint(0, 0)), heading->size());
    const QRect selectRect(select->mapTo(&_navigator, QPoint(0, 0)), select->size());
    const QRect settleRect(settle->mapTo(&_navigator, QPoint(0, 0)), settle->size());
    EXPECT_TRUE(select->isVisible());
    EXPECT_LT(selectRect.bottom(), settleRect.top()) << "under Settle's footer";
    EXPECT_LT(selectRect.top() - headingRect.bottom(), 120) << "far below its heading";
}
