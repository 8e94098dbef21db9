/*
 * Drives the checkout from tender to success stage in a widget tree, against a scripted back end
 * and two capture printers, and checks what reaches the receipt printer, the kitchen printer and
 * the screen. The usual path is servePrinters(), add() to fill the cart, openCheckout(), then
 * settleWithQuickAmount(); the completion callback records the result, clears the cart and swaps
 * in the success stage. Tests then read the captured jobs or print again from that stage. The
 * offline receipt tests submit a stage from the base fixture instead. The printers' ports come
 * from the back end, so they are served first, and loaded before a test goes offline.
 */
#include "pos/presentation/screens/checkout/checkout_stages.h"

#include "capture_printers/escpos_reader.h"
#include "checkout_fixture.h"
#include "core/controls/kestro_async_button.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/components/printer_failure_dialog.h"
#include "pos/presentation/screens/checkout/checkout_success_stage.h"
#include "pos/presentation/screens/register/cart_panel_controller.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/providers/settled_sale_prints_provider.h"
#include "pos/providers/shift_notifier.h"
#include "pos/repositories/order_repository.h"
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
    // A function-local static is built on first use and outlives the fixtures, which keep a
    // pointer to it.
    static test::FrozenTimeClock clock(QDateTime(QDate(2025, 3, 9), QTime(10, 5)));
    return clock;
}

// Wraps firstLoad() in a Task so that test::await can run it. The coroutine holds a reference, so
// the notifier has to outlive the task.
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
        // Puts the presenter that opens a dialog widget in place, so that a failed print can be
        // found in the navigator's widget tree by object name.
        container().overrideWith(printerFailurePresenterProvider,
                                 [](ProviderContainer&) { return std::make_unique<PrinterFailureDialogPresenter>(); });
        _panel = new QWidget();
        _panelLayout = new QVBoxLayout(_panel);
        _panelLayout->setContentsMargins(0, 0, 0, 0);
        _navigator.resize(380, 880);
        _navigator.push(new PageRoute(_panel));
        _navigator.show();
    }

    // Scripts the topology reply that tells the app where its printers are. The cashier port is a
    // parameter so that a test can pass one on which nothing listens; the kitchen printer stays
    // reachable. With no prep stations and "single" routing, dockets go to the base kitchen
    // printer.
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

    // Replaces whatever the panel shows. A layout item taken out belongs to the caller and does
    // not own its widget, so both are disposed of here. The widget gets deleteLater() because
    // openCheckout() calls this from the completion callback of the very stage being replaced,
    // whose code may still be on the call stack.
    void show(QWidget* stage)
    {
        while (QLayoutItem* item = _panelLayout->takeAt(0)) {
            item->widget()->deleteLater();
            delete item;
        }
        _panelLayout->addWidget(stage);
        // Lets the posted layout and show events run, so that widgets can be found, tapped and
        // measured on return.
        test::runPostedEvents();
    }

    // The checkout stage; a settled sale clears the cart and shows the
    // success stage with `autoClearDelay`.
    void openCheckout(std::optional<int> autoClearDelay)
    {
        show(CheckoutStages::makeCheckoutDrawerStage(
            container(), [] {},
            [this, autoClearDelay](const CheckoutResult& result) {
                // Recorded before the cart is cleared: settleWithQuickAmount() waits on the cart's
                // change signal and tests _completed, so the result must be there when the
                // clearing signals.
                _completed.push_back(result);
                read(cartProvider).clearCart();
                show(CheckoutStages::makeCheckoutSuccessStage(
                    container(), result, [this] { ++_newOrders; }, autoClearDelay));
            }));
    }

    // Searches the whole tree under the navigator, dialogs parented there included, and gives the
    // first child with this name and type, or null when there is none.
    template <typename T = QWidget> T* find(const char* objectName)
    {
        return _navigator.findChild<T*>(QString::fromLatin1(objectName));
    }

    // Pays with a quick amount button, so index 2 taps "quickAmount2", and returns once the
    // completion callback has run. A failed ASSERT leaves this helper, not the calling test.
    void settleWithQuickAmount(int index)
    {
        test::tap(find<KestroAsyncButton>(QStringLiteral("quickAmount%1").arg(index).toLatin1().constData()));
        test::tap(find<KestroAsyncButton>("settleButton"));
        ASSERT_TRUE(
            test::waitUntil(&read(cartProvider), &NotifierBase::changed, [this] { return !_completed.empty(); }));
        test::runPostedEvents();
    }

    // A print button of the success stage ("taxInvoiceButton" or
    // "kitchenTicketButton"), until its print has ended.
    void printFromSuccessStage(const char* button)
    {
        auto* stage = find<CheckoutSuccessStage>("checkoutSuccessStage");
        ASSERT_NE(stage, nullptr);
        test::tap(find<KestroAsyncButton>(button));
        // The controller belongs to the stage, so the stage has to stay on screen for the whole
        // wait. Callers therefore open the checkout without the delay of 0 that clears it at once.
        CheckoutSuccessController& controller = stage->controller();
        ASSERT_TRUE(test::waitUntil(&controller, &NotifierBase::changed, [&controller] {
            return !controller.state().isPrintingReceipt && !controller.state().isPrintingKitchen;
        }));
        // Gives the notice or the failure dialog that follows the print its turn before the test
        // looks for it.
        test::runPostedEvents();
    }

    void printInvoiceAgain() { printFromSuccessStage("taxInvoiceButton"); }

    // The text of the snack bar on screen. A label that exists but is hidden counts as no notice.
    std::optional<QString> notice()
    {
        auto* message = _navigator.findChild<QLabel*>(QStringLiteral("snackBarMessage"));
        return message != nullptr && message->isVisible() ? std::optional<QString>(message->text()) : std::nullopt;
    }

    // Members are destroyed in reverse order, so the navigator and its widgets go before the two
    // printers they may still be printing to.
    test::CapturePrinter _cashier;
    test::CapturePrinter _kitchen;
    Navigator _navigator;
    QWidget* _panel = nullptr;
    QVBoxLayout* _panelLayout = nullptr;
    // Counts the calls of the success stage's new-order callback.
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
    // Paying 2500 for 2030 leaves 470 to hand back.
    EXPECT_GT(_completed.front().changeDue, 0);
    const QList<QByteArray> receipts = test::PrintingFixture::jobsOf(_cashier, 1);
    const QList<QByteArray> dockets = test::PrintingFixture::jobsOf(_kitchen, 1);
    ASSERT_EQ(receipts.size(), 1);
    ASSERT_EQ(dockets.size(), 1);
    // Compares the times at which the two printers accepted their connections, since the contents
    // of the jobs say nothing about which was printed first.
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
    // Copied before the sale, because the completion callback clears the cart.
    const QList<CartItem> lines = read(cartProvider).state().items;
    ASSERT_EQ(lines.size(), 2);
    openCheckout(std::nullopt);
    settleWithQuickAmount(2);
    // The results are not needed; the calls see the sale's own receipt and docket in, so that the
    // counts below start from one job on either printer.
    test::PrintingFixture::jobsOf(_cashier, 1);
    test::PrintingFixture::jobsOf(_kitchen, 1);
    const CheckoutResult sale = _completed.front();
    // The karahi as it looks after round 1 has gone to the kitchen. The naan keeps its unfired
    // state.
    const CartItem firedKarahi = lines.front().copyWith({.isFired = true, .orderBatchId = 7, .batchNumber = 1});
    SettledSalePrints& prints = read(settledSalePrintsProvider);

    // One fired line of batch 1 and one unfired line: the share holds the two naan and is numbered
    // as the next round, 1 + 1 = 2, which the docket prints as "#2".
    const CartState withANewLine = CartState().copyWith({.items = QList<CartItem>{firedKarahi, lines.back()}});
    test::await(prints.print(sale, KitchenShare::of(withANewLine)));
    // The first docket came from settling, so the second is the one printed here.
    const QByteArray docket = test::PrintingFixture::jobsOf(_kitchen, 2).back();
    EXPECT_TRUE(docket.contains("[ 2x ]  GARLIC NAAN"));
    EXPECT_FALSE(docket.contains("CHICKEN KARAHI")) << "fired in round 1 already";
    EXPECT_TRUE(docket.contains("#2"));

    const CartState allFired = CartState().copyWith({.items = QList<CartItem>{firedKarahi}});
    test::await(prints.print(sale, KitchenShare::of(allFired)));
    // Three receipts are expected: one from settling and one from either call of print(). The
    // third shows that the last call did print, so the kitchen's count staying at 2 means that its
    // docket was left out, not that nothing ran.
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
    // The sale's own prints are taken in first, so the second receipt below can only be the one
    // asked for by the button.
    test::PrintingFixture::jobsOf(_cashier, 1);
    test::PrintingFixture::jobsOf(_kitchen, 1);

    printInvoiceAgain();
    test::PrintingFixture::jobsOf(_cashier, 2);
    EXPECT_EQ(notice(), QStringLiteral("Tax invoice printed successfully."));
}

TEST_F(CheckoutStagesTest, AnUnreachablePrinterOpensTheFailureDialogAndNoNotice)
{
    // The cashier printer gets a port that refuses connections, while the kitchen printer works.
    servePrinters(test::closedPort());
    add(test::karahi);
    openCheckout(std::nullopt);
    settleWithQuickAmount(2);
    // The docket arrives although the receipt before it could not be printed, so one printer's
    // failure does not hold up the other.
    test::PrintingFixture::jobsOf(_kitchen, 1);

    printInvoiceAgain();
    EXPECT_NE(find("printerFailureDialog"), nullptr);
    EXPECT_EQ(notice(), std::nullopt);
}

TEST_F(CheckoutStagesTest, AnOfflineSaleCompletesAndItsDocketHasTheCartLines)
{
    // The topology is a back-end reply, so it is served and awaited while the link is up. Without
    // it the offline sale would have no printer ports to send to.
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
    // Both lines are on the docket even though completing the sale empties the cart.
    EXPECT_TRUE(dockets.front().contains("[ 1x ]  CHICKEN KARAHI"));
    EXPECT_TRUE(dockets.front().contains("[ 2x ]  GARLIC NAAN"));
}

// The window of the register's cart panel: the house-credit tender without
// a customer keeps its heading, its explanation and its button together, the
// button in sight above Settle (the tenders' panels share the cash pad's height).
TEST_F(CheckoutStagesTest, HouseCreditWithoutACustomerShowsItsButtonUnderItsExplanation)
{
    // Shorter than the fixture's 880 pixels, and set before the stage opens so that it is laid out
    // at this height.
    _navigator.resize(380, 720);
    add(test::karahi);
    openCheckout(std::nullopt);
    test::tap(find<KestroAsyncButton>("tenderCreditTab"));
    test::runPostedEvents();

    QWidget* heading = find("khataCustomerRequired");
    QWidget* select = find("selectCustomerButton");
    QWidget* settle = find("settleButton");
    ASSERT_TRUE(heading != nullptr && select != nullptr && settle != nullptr);
    // The widgets have different parents, so their positions are mapped into the navigator's
    // coordinates before they are compared.
    const QRect headingRect(heading->mapTo(&_navigator, QPoint(0, 0)), heading->size());
    const QRect selectRect(select->mapTo(&_navigator, QPoint(0, 0)), select->size());
    const QRect settleRect(settle->mapTo(&_navigator, QPoint(0, 0)), settle->size());
    EXPECT_TRUE(select->isVisible());
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. A button at 500 that
    // is 40 high ends at 539 and passes with Settle starting at 540, so touching is allowed and
    // overlapping is not.
    EXPECT_LT(selectRect.bottom(), settleRect.top()) << "under Settle's footer";
    // The gap has to hold the explanation, yet stay under 120 pixels.
    EXPECT_LT(selectRect.top() - headingRect.bottom(), 120) << "far below its heading";
}

namespace {

// The printed lines of a job.
QStringList linesOf(const QByteArray& job)
{
    return EscPosReader::read(job).lines;
}

// The value of a receipt's row, such as "Order Type:"; empty without the row.
QString receiptRow(const QByteArray& receipt, const QString& label)
{
    // The first line that starts with the label wins, and the padding is trimmed: "Order Type:
    // PICKUP" gives "PICKUP". A row without a value also comes back empty.
    for (const QString& line : linesOf(receipt)) {
        if (line.startsWith(label)) {
            return line.mid(label.size()).trimmed();
        }
    }
    return {};
}

// One ticket and the wording expected for it: typeLine is a complete docket line, receiptType the
// value of the receipt's "Order Type:" row. The name becomes the test's suffix.
struct DocketCase {
    const char* name;
    const char* orderType;
    const char* table; // none when null
    const char* typeLine;
    const char* receiptType;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const DocketCase& docketCase, std::ostream* out)
{
    *out << docketCase.name;
}

// WithParamInterface adds GetParam() to a fixture that already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class CheckoutDockets : public CheckoutStagesTest, public ::testing::WithParamInterface<DocketCase> { };

} // namespace

// The kitchen reads the ticket's own type and table off its docket, the one
// printed with the sale and the one the success stage prints on demand, in
// the word the receipt prints: a takeaway is packed, not plated.
TEST_P(CheckoutDockets, SayTheTicketsOwnTypeAndTable)
{
    const DocketCase& ticket = GetParam();
    servePrinters(_cashier.port());
    CartNotifier& cart = read(cartProvider);
    cart.setOrderType(QString::fromLatin1(ticket.orderType));
    if (ticket.table != nullptr) {
        cart.setTableNumber(QString::fromLatin1(ticket.table));
    }
    add(test::karahi);
    openCheckout(std::nullopt);
    settleWithQuickAmount(2);
    test::PrintingFixture::jobsOf(_kitchen, 1);
    // The cart is already cleared when this button is tapped, so the docket's type, table and
    // lines have to come from what the success stage was given.
    printFromSuccessStage("kitchenTicketButton");

    const QList<QByteArray> dockets = test::PrintingFixture::jobsOf(_kitchen, 2);
    ASSERT_EQ(dockets.size(), 2);
    for (const QByteArray& docket : dockets) {
        const QStringList lines = linesOf(docket);
        // QStringList::contains() compares complete lines, so "TYPE: PICKUP" would not match a
        // line that went on to name a table.
        EXPECT_TRUE(lines.contains(QString::fromLatin1(ticket.typeLine))) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("[ 1x ]  CHICKEN KARAHI"))) << lines.join(u'\n').toStdString();
    }
    EXPECT_EQ(receiptRow(test::PrintingFixture::jobsOf(_cashier, 1).front(), QStringLiteral("Order Type:")),
              QString::fromLatin1(ticket.receiptType));
}

// The last argument names the cases. GoogleTest accepts only letters, digits and underscores there
// and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(
    OrderTypes, CheckoutDockets,
    ::testing::Values(DocketCase{"Takeaway", "pickup", nullptr, "TYPE: PICKUP", "PICKUP"},
                      DocketCase{"Delivery", "delivery", nullptr, "TYPE: DELIVERY", "DELIVERY"},
                      DocketCase{"Counter", "counter", nullptr, "TYPE: COUNTER", "COUNTER"},
                      DocketCase{"DineInAtTable7", "dinein", "7", "TYPE: DINEIN   TBL: 7", "DINEIN (Table: 7)"}),
    [](const ::testing::TestParamInfo<DocketCase>& docketCase) { return std::string(docketCase.param.name); });

// A takeaway fired, recalled from the hub and fired again: both rounds'
// dockets say it is a takeaway.
TEST_F(CheckoutStagesTest, TheRoundsOfARecalledTakeawaySayItIsATakeaway)
{
    servePrinters(_cashier.port());
    PrinterOrderDispatcher& dispatcher = read(printerOrderDispatcherProvider);
    // Built by hand with the app's own notifiers and repository. Fired rounds go to the real
    // dispatcher and so to the capture printers; the remaining callbacks do nothing.
    CartPanelController panel({read(cartProvider), read(posSettingsProvider), read(shiftProvider),
                               read(orderRepositoryProvider), [] { return std::optional<qint64>(7); },
                               [&dispatcher](KitchenFirePrintJob job, PrintContext context) {
                                   return dispatcher.print(std::move(job), context);
                               },
                               [](qint64) {}, [] {}},
                              [] {});
    CartNotifier& cart = read(cartProvider);
    cart.setOrderType(QStringLiteral("pickup"));
    add(test::karahi);
    ASSERT_EQ(test::await(panel.fire()), std::nullopt);
    // Both optionals are checked, as the next line dereferences them.
    ASSERT_TRUE(panel.state().lastRound && panel.state().lastRound->orderId);
    const qint64 orderId = *panel.state().lastRound->orderId;
    test::PrintingFixture::jobsOf(_kitchen, 1);

    cart.clearCart();
    // Refills the ticket from the order as the repository returns it. The check of orderType that
    // follows separates a type lost in the recall from one lost in printing.
    cart.loadFromOrderDetail(test::await(read(orderRepositoryProvider).getOrderDetails(orderId)));
    ASSERT_EQ(cart.state().orderType, QStringLiteral("pickup"));
    // The naan is the one line added since the recall. The karahi comes back with the order and
    // must not be cooked twice, so the second docket leaves it out.
    add(test::naan);
    ASSERT_EQ(test::await(panel.fire()), std::nullopt);

    const QList<QByteArray> dockets = test::PrintingFixture::jobsOf(_kitchen, 2);
    ASSERT_EQ(dockets.size(), 2);
    for (const QByteArray& docket : dockets) {
        EXPECT_TRUE(linesOf(docket).contains(QStringLiteral("TYPE: PICKUP"))) << docket.toStdString();
    }
    EXPECT_TRUE(linesOf(dockets.back()).contains(QStringLiteral("[ 1x ]  GARLIC NAAN")));
    EXPECT_FALSE(linesOf(dockets.back()).contains(QStringLiteral("[ 1x ]  CHICKEN KARAHI"))) << "round 1's";
}

namespace {

// A receipt's item table: the lines between the rule under its heading and
// the rule above the totals.
QStringList itemTableOf(const QByteArray& receipt)
{
    const QStringList lines = linesOf(receipt);
    // An empty line has zero dashes and zero length, so without the first test it would count as a
    // rule and cut the table short.
    const auto isRule = [](const QString& line) { return !line.isEmpty() && line.count(u'-') == line.size(); };
    qsizetype at = 0;
    while (at < lines.size() && !lines[at].startsWith(QStringLiteral("QTY"))) {
        ++at;
    }
    QStringList table;
    // Steps over the heading and the rule beneath it: a heading at index 9 starts the table at 11.
    // Without a heading, at is already past the end and the table stays empty.
    for (at += 2; at < lines.size() && !isRule(lines[at]); ++at) {
        table.append(lines[at]);
    }
    return table;
}

// A ticket and the receipt rows expected for it. An empty customerRow matches what receiptRow()
// gives when the row is missing.
struct OfflineReceiptCase {
    const char* name;
    const char* tender;
    const char* orderType;
    const char* table; // none when null
    bool hasCustomer;
    const char* orderTypeRow;
    const char* paymentRow;
    const char* customerRow; // empty: no row
};

void PrintTo(const OfflineReceiptCase& receiptCase, std::ostream* out)
{
    *out << receiptCase.name;
}

class OfflineReceipts : public CheckoutStagesTest, public ::testing::WithParamInterface<OfflineReceiptCase> { };

} // namespace

// A sale settled while the back end is away prints the customer's tax invoice
// from the ticket itself: its lines with their options and notes, its type
// and table, its customer and its tender's rate, under the offline number.
TEST_P(OfflineReceipts, ListWhatWasSoldAndForWhom)
{
    const OfflineReceiptCase& sale = GetParam();
    servePrinters(_cashier.port());
    CartNotifier& cart = read(cartProvider);
    cart.setOrderType(QString::fromLatin1(sale.orderType));
    if (sale.table != nullptr) {
        cart.setTableNumber(QString::fromLatin1(sale.table));
    }
    if (sale.hasCustomer) {
        Json customer = imran();
        customer["last_name"] = "Qureshi";
        cart.attachCustomer(customer);
    }
    // The spice is free and the butter is 50 taken twice, so one karahi costs 1450 + 0 + 2 x 50 =
    // 1550.
    const QList<SelectedOption> options = {{11, QStringLiteral("Spice"), QStringLiteral("Extra Spicy"), 0, 1},
                                           {12, QStringLiteral("Add-ons"), QStringLiteral("Butter Portion"), 50, 2}};
    cart.addItem(test::karahi, options, QStringLiteral("Less oil"));
    add(test::naan, 2);
    test::await(topologyLoaded(read(printerTopologyProvider))); // the printers are known before the link goes
    goOffline();
    const auto stage = openStage();
    stage->selectTender(QString::fromLatin1(sale.tender));
    _approvals.pinNext(managerPin); // asked for a house-credit charge only
    test::await(stage->submit());
    ASSERT_EQ(_completed.size(), 1u);
    ASSERT_TRUE(_completed.front().isOffline);
    test::PrintingFixture::jobsOf(_kitchen, 1);

    // value(0) gives an empty job when nothing was printed, so the checks below fail instead of
    // indexing out of range.
    const QByteArray receipt = test::PrintingFixture::jobsOf(_cashier, 1).value(0);
    // The complete table is compared, so order, indents and column widths count. The options'
    // price is inside the unit price; their own lines show no amount.
    EXPECT_EQ(itemTableOf(receipt),
              QStringList({QStringLiteral("1x   Chicken Karahi                    Rs. 1,550.00 Rs. 1,550.00"),
                           QStringLiteral("     + Extra Spicy"), QStringLiteral("     + Butter Portion"),
                           QStringLiteral("     Note: Less oil"),
                           QStringLiteral("2x   Garlic Naan                          Rs. 150.00  Rs. 300.00")}));
    EXPECT_EQ(receiptRow(receipt, QStringLiteral("Invoice #:")), _completed.front().orderNumber);
    // The prefix alone is fixed here; the row check above ties the printed number to the sale's.
    EXPECT_TRUE(_completed.front().orderNumber.startsWith(QStringLiteral("OFFLINE-1-")));
    EXPECT_EQ(receiptRow(receipt, QStringLiteral("Order Type:")), QString::fromLatin1(sale.orderTypeRow));
    EXPECT_EQ(receiptRow(receipt, QStringLiteral("Payment:")), QString::fromLatin1(sale.paymentRow));
    EXPECT_EQ(receiptRow(receipt, QStringLiteral("Customer:")), QString::fromLatin1(sale.customerRow));
    // Both tenders are taxed at 16 % here: 1550 + 300 = 1850, the tax is 296 and the total 2146.
    EXPECT_EQ(receiptRow(receipt, QStringLiteral("Sales Tax (16%):")), QStringLiteral("Rs. 296.00"));
    EXPECT_EQ(receiptRow(receipt, QStringLiteral("TOTAL DUE:")), QStringLiteral("Rs. 2,146.00"));
}

INSTANTIATE_TEST_SUITE_P(
    Tenders, OfflineReceipts,
    ::testing::Values(OfflineReceiptCase{"CashTakeaway", "cash", "pickup", nullptr, false, "PICKUP", "CASH (PAID)", ""},
                      OfflineReceiptCase{"HouseCreditAtTable7", "khata", "dinein", "7", true, "DINEIN (Table: 7)",
                                         "KHATA (PAID)", "Imran Qureshi (03001234567)"}),
    [](const ::testing::TestParamInfo<OfflineReceiptCase>& receiptCase) {
        return std::string(receiptCase.param.name);
    });
