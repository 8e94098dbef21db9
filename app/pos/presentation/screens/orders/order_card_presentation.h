#pragma once

#include "core/models/order_summary.h"
#include "pos/presentation/screens/orders/order_status_label.h"

#include <QString>

#include <optional>

// What one order card shows, worked out from its summary alone.
struct OrderCardPresentation {
    OrderStatusLabel status;
    QString placeText; // "Table 4", or the order type in capitals
    bool isTable = false;
    QString numberText;
    QString totalText;
    bool isTotalStruck = false;
    std::optional<QString> netText; // "Net: <amount>" while partly refunded
    QString customerText;           // the name, then " • <phone>" when there is a real one
    QString timeText;
    bool isDimmed = false; // voided cards are drawn faded

    bool operator==(const OrderCardPresentation&) const = default;

    static OrderCardPresentation of(const OrderSummary& order);
};
