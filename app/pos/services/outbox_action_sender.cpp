/*
 * Offers one entry point over a row marker and two senders, and adds no logic of its own. Rows are
 * first taken through the marker; then new orders go to the batch sender, other rows to the
 * single-action sender, and unsent ones back through the marker. Both senders share that marker.
 */
#include "pos/services/outbox_action_sender.h"

#include <utility>

OutboxActionSender::OutboxActionSender(const QObject& owner, OutboxRepository& outbox, ApiClient& api,
                                       LocalOrderRepository& localOrders, LocalShiftRepository& localShifts,
                                       LocalCustomerRepository& localCustomers, const PinSealer& pinSealer,
                                       OutboxRetryHolds& holds)
    : _marker(owner, outbox, holds)
    , _orders(owner, api, localOrders, pinSealer, _marker)
    , _actions(owner, outbox, api, localOrders, localShifts, localCustomers, pinSealer, _marker)
{
}

QCoro::Task<QList<OutboxItem>> OutboxActionSender::take(QList<OutboxItem> rows)
{
    return _marker.take(std::move(rows));
}

QCoro::Task<> OutboxActionSender::putBack(QList<OutboxItem> rows)
{
    return _marker.putBack(std::move(rows));
}

QCoro::Task<> OutboxActionSender::processBatchOrders(QList<OutboxItem> rows, std::function<void()> onAccepted)
{
    // Returns the sender's own task instead of awaiting it, so this wrapper has no coroutine
    // frame; the rows are moved on, not copied.
    return _orders.send(std::move(rows), std::move(onAccepted));
}

QCoro::Task<> OutboxActionSender::processSingleItem(OutboxItem row)
{
    return _actions.send(std::move(row));
}

QCoro::Task<bool> OutboxActionSender::canStillBeSent(OutboxItem row)
{
    return _actions.canStillBeSent(std::move(row));
}
