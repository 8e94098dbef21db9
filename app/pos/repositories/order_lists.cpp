/*
 * Copies each summary into the lists whose test it passes, before the whole list is moved into the
 * result.
 */
#include "pos/repositories/order_lists.h"

OrderLists OrderLists::fromOrders(QList<OrderSummary> orders)
{
    OrderLists lists;
    for (const OrderSummary& order : orders) {
        if (order.isUnpaid()) {
            lists.unpaidOrders.append(order);
        }
        if (order.isPaid()) {
            lists.recentPaidOrders.append(order);
        }
    }
    lists.orders = std::move(orders);
    return lists;
}
