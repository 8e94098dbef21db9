#pragma once

#include "core/models/order_summary.h"

#include <QList>

// The orders hub's lists, all answered from the local store.
struct OrderLists {
    QList<OrderSummary> orders;           // newest first
    QList<OrderSummary> unpaidOrders;     // those still to be paid, same order
    QList<OrderSummary> recentPaidOrders; // those paid, same order

    // Sorts `orders` into the two lists by their status tests.
    static OrderLists fromOrders(QList<OrderSummary> orders);
};
