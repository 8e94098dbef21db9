#pragma once

#include "core/models/order_summary.h"

#include <QList>

#include <optional>

// The ids a shift's orders are stored under: its `local_shifts` row key and,
// once the back end numbered it, its server id.
struct ShiftKeys {
    std::optional<qint64> rowKey;
    std::optional<qint64> serverId;
};

// The orders hub's lists, all answered from the local store.
struct OrderLists {
    QList<OrderSummary> orders;           // newest first
    QList<OrderSummary> unpaidOrders;     // those still to be paid, same order
    QList<OrderSummary> recentPaidOrders; // those paid, same order

    // Sorts `orders` into the two lists by their status tests.
    static OrderLists fromOrders(QList<OrderSummary> orders);
};
