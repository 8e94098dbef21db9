/*
 * Holds what the user picks for a refund and turns it first into a preview and then into one
 * refund call. Each tap copies the state, changes the copy and puts it back whole through
 * setState; the preview, caption, button conditions and payload are worked out afresh from that
 * state and the order kept here. Confirming runs in a fixed order: check, manager's PIN, payload,
 * refund call, then a receipt if the settings ask for one. The state's two lists go by the
 * position of a line in the order's cart, so they must stay as long as it.
 */
#include "pos/presentation/screens/orders/refund_order_controller.h"

#include "core/models/order_refund_payload.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/money.h"
#include "engine/while_alive.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/repositories/order_repository.h"
#include "pos/services/manager_authoriser.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"

#include <QDebug>

#include <algorithm>
#include <exception>

namespace {

// The catalogue id of a line: a whole number as given, else parsed from its text, else 0.
qint64 menuIdOf(const OrderItemDetail& item)
{
    if (!item.id) {
        return 0;
    }
    if (item.id->is_number_integer()) {
        return item.id->get<qint64>();
    }
    if (item.id->is_string()) {
        // Text that is not a whole number parses to 0: "42" gives 42, "12a" gives 0.
        return QString::fromStdString(item.id->get<std::string>()).toLongLong();
    }
    // Ids of another kind, such as a number with a fraction, count as 0 too.
    return 0;
}

// Prints the refunded order's receipt without a screen, so a failure opens no
// dialog; a failure here never undoes the refund, it is only logged.
QCoro::Task<> printRefundReceipt(OrderRepository& repository, PrinterOrderDispatcher& dispatcher, qint64 orderId,
                                 std::optional<QString> clientUuid)
{
    try {
        // The order is read again because the controller's own copy still holds the figures from
        // before the refund.
        OrderDetail refunded = co_await repository.getOrderDetails(orderId, std::move(clientUuid));
        OrderDetailPrintJob job{std::move(refunded), PrintOrderType::receipt};
        co_await dispatcher.print(std::move(job));
    } catch (const std::exception& error) {
        qWarning().noquote()
            << QStringLiteral("Auto-print refund receipt error: %1").arg(QString::fromUtf8(error.what()));
    }
}

// Nothing chosen and nothing restocked on any line.
RefundOrderState startingState(qsizetype lineCount)
{
    // Both lists get an entry per line at once, since they are later read and written by line
    // position and never extended.
    RefundOrderState state;
    state.chosenQuantities = QList<qint64>(lineCount, 0);
    state.restock = QList<bool>(lineCount, false);
    return state;
}

} // namespace

const QList<ReasonChoice>& RefundOrderController::reasons()
{
    // Built on the first call and shared by reference after that. The state starts with the code
    // "customer_complaint", so a change to that code must be made in both places.
    static const QList<ReasonChoice> table{
        {QStringLiteral("customer_complaint"), QStringLiteral("Food Quality / Complaint")},
        {QStringLiteral("wrong_item"), QStringLiteral("Wrong Item Prepared")},
        {QStringLiteral("order_cancelled"), QStringLiteral("Partial Cancellation")},
        {QStringLiteral("other"), QStringLiteral("Other Reason")},
    };
    return table;
}

// The base is initialised before the members, so the cart's size is read while `order` still holds
// its lines; only then is it moved into _order.
RefundOrderController::RefundOrderController(OrderDetail order, OrdersNotifier& orders, OrderRepository& repository,
                                             PrinterOrderDispatcher& dispatcher, const PosSettingsNotifier& settings,
                                             MakeAuthoriser makeAuthoriser, QObject* parent)
    : OrderChangeController<RefundOrderState>(startingState(order.cart.size()), parent)
    , _order(std::move(order))
    , _orders(orders)
    , _repository(repository)
    , _dispatcher(dispatcher)
    , _settings(settings)
    , _makeAuthoriser(std::move(makeAuthoriser))
{
}

// Of 3 ordered with 1 refunded before, 2 are left. A refunded count above the ordered one gives 0,
// not a negative limit.
qint64 RefundOrderController::unitsLeft(int line) const
{
    const OrderItemDetail& item = _order.cart.at(line);
    return std::max<qint64>(0, item.quantity - item.refundedQty);
}

bool RefundOrderController::canDecrease(int line) const
{
    return !state().isBusy && state().chosenQuantities.at(line) >= 1;
}

bool RefundOrderController::canIncrease(int line) const
{
    return !state().isBusy && state().chosenQuantities.at(line) < unitsLeft(line);
}

// Goes by the count of units and not by the money, so units priced at 0 can be refunded as well.
bool RefundOrderController::canConfirm() const
{
    return !state().isBusy && preview().itemCount > 0;
}

RefundPreview RefundOrderController::preview() const
{
    RefundPreview preview;
    for (int line = 0; line < _order.cart.size(); ++line) {
        const qint64 chosen = state().chosenQuantities.at(line);
        preview.itemCount += chosen;
        if (chosen > 0) {
            preview.subtotal += _order.cart.at(line).price * static_cast<double>(chosen);
        }
    }
    // The count is kept here while the amounts stay 0, which is what canConfirm relies on for
    // units without a price.
    if (preview.subtotal <= 0) {
        return preview;
    }
    // Takes the value refunded earlier along with the new units, so the total depends on past
    // refunds and not on this choice alone.
    preview.total = _order.refundPricing().refund(_order.refundedValue(), preview.subtotal);
    // The last figure of the caption is what the total holds beyond the
    // others, so the caption adds up to the total shown to the paisa.
    if (_isDiscounted() && _order.taxAmount() > 0) {
        // The discount is shared out by value: with 200 chosen from a subtotal of 1000 that had
        // 100 off, it is 200 * 100 / 1000 = 20. Were the total 189, the tax would be 189 - 200 +
        // 20 = 9.
        preview.discount = money::round2(preview.subtotal * _order.discountAmount() / _order.subtotal());
        preview.tax = money::round2(preview.total - preview.subtotal + preview.discount);
    } else if (_isDiscounted()) {
        // Without tax the whole gap is discount: 200 chosen and a total of 180 give 20.
        preview.discount = money::round2(preview.subtotal - preview.total);
    } else if (_order.effectiveTaxRate() > 0) {
        // A total below the subtotal shows no tax rather than a negative one: 105 against 100
        // gives 5, 95 against 100 gives 0.
        preview.tax = std::max(0.0, money::round2(preview.total - preview.subtotal));
    }
    return preview;
}

QString RefundOrderController::caption() const
{
    const RefundPreview amounts = preview();
    const QString items = QStringLiteral("Items: ") + CurrencyFormatter::format(amounts.subtotal);
    const QString tax = QStringLiteral(" + Tax: ") + CurrencyFormatter::format(amounts.tax);
    // The check on the subtotal keeps a discounted order from listing zero amounts before a unit
    // is chosen.
    if (amounts.subtotal > 0 && _isDiscounted()) {
        const QString discounted =
            items + QStringLiteral(" \u2212 Discount: ") + CurrencyFormatter::format(amounts.discount); // a minus sign
        return _order.taxAmount() > 0 ? discounted + tax : discounted;
    }
    return amounts.tax > 0 ? items + tax : QStringLiteral("Total Refund Amount");
}

void RefundOrderController::decrease(int line)
{
    // Asked again here, so that a call while busy or at 0 changes nothing, whatever the button
    // showed.
    if (canDecrease(line)) {
        _changeLine(line, -1);
    }
}

void RefundOrderController::increase(int line)
{
    if (canIncrease(line)) {
        _changeLine(line, 1);
    }
}

void RefundOrderController::toggleRestock(int line)
{
    if (state().isBusy) {
        return;
    }
    // Only the flag changes, whatever the line's count is; payload reads it just for lines with
    // units chosen.
    RefundOrderState next = state();
    next.restock[line] = !next.restock.at(line);
    setState(std::move(next));
}

OrderRefundPayload RefundOrderController::payload(const QString& pin) const
{
    OrderRefundPayload refund;
    refund.orderId = _order.orderId;
    for (int line = 0; line < _order.cart.size(); ++line) {
        const qint64 chosen = state().chosenQuantities.at(line);
        // Lines without units are left out, but line_index stays the position in the whole cart:
        // choosing only the third line sends one entry with index 2.
        if (chosen <= 0) {
            continue;
        }
        const OrderItemDetail& item = _order.cart.at(line);
        Json entry = Json::object();
        entry["line_index"] = line;
        entry["menu_id"] = menuIdOf(item);
        entry["order_menu_id"] = item.orderMenuId;
        entry["quantity"] = chosen;
        entry["unit_price"] = item.price;
        entry["restock"] = state().restock.at(line);
        refund.items.push_back(std::move(entry));
    }
    refund.reasonNote = reasonNoteOf(state().notes, reasons(), state().reasonCode, QStringLiteral("Item Refund"));
    refund.reasonCode = state().reasonCode;
    refund.pin = pin;
    return refund;
}

QCoro::Task<std::optional<OrderChangeOutcome>> RefundOrderController::confirmRefund()
{
    if (!canConfirm()) {
        co_return std::nullopt;
    }
    // Worked out once before the manager is asked, so the prompt and the closing notice name the
    // same total.
    const RefundPreview amounts = preview();
    const QString totalText = CurrencyFormatter::format(amounts.total);
    // Held in this coroutine until it ends, so the authoriser outlives the wait for its PIN.
    const std::unique_ptr<ManagerAuthoriser> authoriser = _makeAuthoriser();
    const std::optional<QString> pin = co_await whileAlive(
        this,
        authoriser->pinFor(QStringLiteral("Refund %1 items (%2)").arg(amounts.itemCount).arg(totalText),
                           QStringLiteral("refund")));
    if (!pin) {
        co_return std::nullopt;
    }
    // What follows the refund call works from these locals alone and reads no member of the
    // controller. The print setting is also taken now, so a change made during the call has no
    // effect on this refund.
    OrdersNotifier& orders = _orders;
    OrderRepository& repository = _repository;
    PrinterOrderDispatcher& dispatcher = _dispatcher;
    const bool isAutoPrinted = _settings.state().autoPrintCustomerInvoice;
    const qint64 orderId = _order.orderId;
    const std::optional<QString> clientKey = clientKeyOf(_order.clientUuid);
    QCoro::Task<bool> refund = orders.refundOrder(payload(*pin), clientKey);
    std::optional<OrderChangeOutcome> failure =
        co_await _awaitChange(std::move(refund), orders, QStringLiteral("Refund failed"));
    // A value here is the outcome of a refund that did not succeed; it is handed on as it is and
    // no receipt is printed.
    if (failure) {
        co_return failure;
    }
    // The outcome waits for this print attempt. An error in it is logged there, so the refund is
    // still reported as done.
    if (isAutoPrinted) {
        co_await printRefundReceipt(repository, dispatcher, orderId, clientKey);
    }
    co_return OrderChangeOutcome{
        true, OrderChangeNotice{QStringLiteral("Refund of %1 processed").arg(totalText), Tone::success}};
}

bool RefundOrderController::_isDiscounted() const
{
    // The subtotal is the divisor in preview, so it must be above 0 there.
    return _order.discountAmount() > 0 && _order.subtotal() > 0;
}

void RefundOrderController::_changeLine(int line, qint64 delta)
{
    // Checks no range itself: decrease and increase must do so first, or a count could fall below
    // 0 or pass the units left.
    RefundOrderState next = state();
    next.chosenQuantities[line] += delta;
    setState(std::move(next));
}
