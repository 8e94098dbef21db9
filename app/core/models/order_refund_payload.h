#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// The body of a refund. The order id names the request path and is not written.
struct OrderRefundPayload {
    qint64 orderId = 0;
    // One map per refunded line, in the order's line order: line_index,
    // menu_id, order_menu_id, quantity, unit_price, restock.
    Json items = Json::array();
    std::optional<QString> reasonNote;
    QString reasonCode;
    QString pin; // the authorising manager's PIN or remote approval token

    Json toJson() const;

    bool operator==(const OrderRefundPayload&) const = default;
};
