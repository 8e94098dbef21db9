/*
 * Collects the choices for voiding a whole order and carries the void out. Changes go through a
 * copy of the state, and payload reads that state at the moment of the call. confirmVoid needs the
 * PIN first, then sends the payload and turns the result into an outcome with a notice.
 */
#include "pos/presentation/screens/orders/void_order_controller.h"

#include "core/models/order_void_payload.h"
#include "engine/while_alive.h"
#include "pos/providers/orders_notifier.h"
#include "pos/services/manager_authoriser.h"

#include <exception>

const QList<ReasonChoice>& VoidOrderController::reasons()
{
    // The state starts with the code "walkout", so it has to stay among these codes for a reason
    // to be selected at the start.
    static const QList<ReasonChoice> table{
        {QStringLiteral("walkout"), QStringLiteral("Customer Walkout")},
        {QStringLiteral("kitchen_error"), QStringLiteral("Kitchen / Preparation Error")},
        {QStringLiteral("duplicate"), QStringLiteral("Duplicate Ticket")},
        {QStringLiteral("cashier_error"), QStringLiteral("Cashier Error")},
        {QStringLiteral("other"), QStringLiteral("Other Reason")},
    };
    return table;
}

VoidOrderController::VoidOrderController(OrderDetail order, OrdersNotifier& orders, MakeAuthoriser makeAuthoriser,
                                         QObject* parent)
    : OrderChangeController<VoidOrderState>(VoidOrderState{}, parent)
    , _order(std::move(order))
    , _orders(orders)
    , _makeAuthoriser(std::move(makeAuthoriser))
{
}

QString VoidOrderController::title() const
{
    return QStringLiteral("Void Order ") + _order.displayOrderNumber();
}

void VoidOrderController::setRestocked(bool isRestocked)
{
    // While busy the choice stays as it is, even if the switch reports a change.
    if (state().isBusy) {
        return;
    }
    VoidOrderState next = state();
    next.isRestocked = isRestocked;
    setState(std::move(next));
}

OrderVoidPayload VoidOrderController::payload(const QString& pin) const
{
    OrderVoidPayload voiding;
    voiding.orderId = _order.orderId;
    voiding.reasonNote = reasonNoteOf(state().notes, reasons(), state().reasonCode, QStringLiteral("Voided"));
    voiding.reasonCode = state().reasonCode;
    // One flag stands for the whole order; unlike a refund, a void lists no lines.
    voiding.globalRestock = state().isRestocked;
    voiding.pin = pin;
    return voiding;
}

QCoro::Task<std::optional<OrderChangeOutcome>> VoidOrderController::confirmVoid()
{
    if (state().isBusy) {
        co_return std::nullopt;
    }
    const QString number = _order.displayOrderNumber();
    // Kept in the coroutine so that it outlives the wait for the PIN.
    const std::unique_ptr<ManagerAuthoriser> authoriser = _makeAuthoriser();
    const std::optional<QString> pin =
        co_await whileAlive(this, authoriser->pinFor(title(), QStringLiteral("void_order")));
    // Without a PIN nothing is sent and no notice is given.
    if (!pin) {
        co_return std::nullopt;
    }
    OrdersNotifier& orders = _orders;
    QCoro::Task<bool> voiding = orders.voidOrder(payload(*pin), clientKeyOf(_order.clientUuid), number);
    std::optional<OrderChangeOutcome> failure =
        co_await _awaitChange(std::move(voiding), orders, QStringLiteral("Failed to void order"));
    // A failed void ends here with its own outcome; the success text below is reached only without
    // one.
    if (failure) {
        co_return failure;
    }
    // Every notice of this dialog stands on the danger colour, the success too.
    co_return OrderChangeOutcome{
        true, OrderChangeNotice{QStringLiteral("Order %1 voided successfully").arg(number), Tone::danger}};
}
