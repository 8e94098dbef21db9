/*
 * Carries out the order panel's commands as coroutines: loading a stored order into the cart, and
 * three kinds of print. The prints go through printOrder, which turns the dispatcher's result or
 * exception into a plain bool, and that bool decides between a success notice and an empty result.
 * Each print raises its own flag in the shared state before its first wait and lowers it after the
 * last, so a repeated call is turned away while one is running. Recall uses no flag; it may wait
 * for the cashier's choice before it touches the cart.
 */
#include "pos/presentation/screens/orders/order_detail_panel_controller.h"

#include "engine/while_alive.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"

#include <QDebug>

#include <exception>

namespace {

// Prints `order` as `type`; false when it did not print or the print failed.
QCoro::Task<bool> printOrder(PrinterOrderDispatcher& dispatcher, OrderDetail order, PrintOrderType type,
                             QPointer<QObject> context)
{
    // A std::exception has to end here as false. The callers lower their busy flag on the line
    // after the await, so an exception passing through would skip that line and leave the flag
    // raised.
    try {
        OrderDetailPrintJob job{std::move(order), type};
        const PrintDispatchResult result = co_await dispatcher.print(std::move(job), std::move(context));
        co_return result.isSuccess();
    } catch (const std::exception& error) {
        qDebug().noquote()
            << QStringLiteral("[OrderDetailPanel] Print failed: %1").arg(QString::fromUtf8(error.what()));
        co_return false;
    }
}

} // namespace

OrderDetailPanelController::OrderDetailPanelController(CartNotifier& cart, OrdersNotifier& orders,
                                                       PrinterOrderDispatcher& dispatcher, QObject* parent)
    : Notifier<OrderDetailPanelState>(OrderDetailPanelState{}, parent)
    , _cart(cart)
    , _orders(orders)
    , _dispatcher(dispatcher)
{
}

QString OrderDetailPanelController::recallQuestion(qint64 itemCount, qint64 orderId)
{
    // Chaining arg() is fine here because both values are numbers: the first replacement cannot
    // bring in a new %2 for the second to hit.
    return QStringLiteral("You currently have %1 items in the active register cart. What would you like to do "
                          "before recalling Order #%2?")
        .arg(itemCount)
        .arg(orderId);
}

// The order and the callback are taken by value because the coroutine may be suspended while the
// question is open. Its frame keeps both alive until then, including whatever the callback
// captured.
QCoro::Task<bool> OrderDetailPanelController::recall(OrderDetail order, AskRecallChoice ask)
{
    CartNotifier& cart = _cart;
    // The tab already on the ticket with nothing unsent is only loaded afresh:
    // parking it would keep a stale copy of the very order.
    const bool holdsOnlyThisTab = cart.state().holdsOrder(order.keys()) && !cart.state().hasUnsentItems();
    // An empty cart has nothing to lose, so it goes straight to loading. The same tab with unsent
    // items still asks, since loading would drop them.
    if (!cart.state().items.isEmpty() && !holdsOnlyThisTab) {
        const QString question = recallQuestion(cart.state().totalItemsCount(), order.orderId);
        const std::optional<RecallChoice> choice = co_await whileAlive(this, ask(question));
        // Dismissing the question counts as cancel. Both return before the cart has been changed.
        if (!choice || *choice == RecallChoice::cancel) {
            co_return false;
        }
        if (*choice == RecallChoice::park) {
            cart.parkTicket();
        } else {
            // Only discard is left at this point, so a new RecallChoice value would land here and
            // clear the cart unless it gets its own branch.
            cart.clearCart();
        }
    }
    // Loading comes last, after the old items are parked or cleared, so that parking stores the
    // old ticket and not the recalled order.
    cart.loadFromOrderDetail(order);
    co_return true;
}

QCoro::Task<std::optional<QString>> OrderDetailPanelController::reprintReceipt(OrderDetail order,
                                                                               QPointer<QObject> context)
{
    // Built in a statement of its own because the order is moved in the call below, and the order
    // in which arguments are evaluated is not fixed.
    const QString success = QStringLiteral("Tax invoice reprinted for Order ") + order.displayOrderNumber();
    return _reprint(&OrderDetailPanelState::isPrintingReceipt, PrintOrderType::reprintReceipt, std::move(order),
                    std::move(context), success);
}

QCoro::Task<std::optional<QString>> OrderDetailPanelController::reprintKitchen(OrderDetail order,
                                                                               QPointer<QObject> context)
{
    const QString success = QStringLiteral("Kitchen tickets reprinted for Order ") + order.displayOrderNumber();
    return _reprint(&OrderDetailPanelState::isPrintingKitchen, PrintOrderType::reprintKitchen, std::move(order),
                    std::move(context), success);
}

QCoro::Task<std::optional<QString>> OrderDetailPanelController::printGuestCheck(OrderDetail order,
                                                                                QPointer<QObject> context)
{
    // Nothing suspends between this test and raising the flag, so a second call on the same thread
    // finds it raised and returns empty.
    if (state().isPrintingGuestCheck) {
        co_return std::nullopt;
    }
    _setBusy(&OrderDetailPanelState::isPrintingGuestCheck, true);
    OrdersNotifier& orders = _orders;
    PrinterOrderDispatcher& dispatcher = _dispatcher;
    // Only an order with a positive id is reported as provisionally billed; any other goes
    // straight to the printer.
    if (order.orderId > 0) {
        try {
            // The hub shows its own failure; the check prints from the order as shown either way.
            co_await whileAlive(this, orders.provisionalBill(order.uniqueKey(), order.orderId));
        } catch (const std::exception&) {
        }
    }
    // The table and order number are read now because the order is moved into the print below. An
    // order without a table is named by its order number in the notice.
    const std::optional<QString> table = order.tableNumber();
    const QString target =
        table ? QStringLiteral("Table ") + *table : QStringLiteral("Order ") + order.displayOrderNumber();
    const bool isPrinted = co_await whileAlive(
        this, printOrder(dispatcher, std::move(order), PrintOrderType::provisionalGuestCheck, std::move(context)));
    // Lowered before the result is looked at, so a failed print can be tried again.
    _setBusy(&OrderDetailPanelState::isPrintingGuestCheck, false);
    if (!isPrinted) {
        co_return std::nullopt;
    }
    co_return QStringLiteral("Guest check printed for ") + target;
}

void OrderDetailPanelController::_setBusy(BusyFlag flag, bool isBusy)
{
    // Starts from the current state and changes one member, so overlapping prints keep their
    // flags: when the kitchen reprint ends during a receipt reprint, isPrintingReceipt stays true.
    OrderDetailPanelState next = state();
    next.*flag = isBusy;
    setState(std::move(next));
}

QCoro::Task<std::optional<QString>> OrderDetailPanelController::_reprint(BusyFlag flag, PrintOrderType type,
                                                                         OrderDetail order, QPointer<QObject> context,
                                                                         QString successText)
{
    // The member pointer picks which flag guards this call, so a receipt reprint does not block a
    // kitchen one.
    if (state().*flag) {
        co_return std::nullopt;
    }
    _setBusy(flag, true);
    const bool isPrinted =
        co_await whileAlive(this, printOrder(_dispatcher, std::move(order), type, std::move(context)));
    _setBusy(flag, false);
    if (!isPrinted) {
        co_return std::nullopt;
    }
    co_return successText;
}
