#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// The order request: settling a ticket at checkout, or creating an order with
// its first kitchen round.
struct CreateOrderPayload {
    Json cart = Json::array(); // lines in CartItem::toJson form
    QString orderType;         // "counter", "dinein", "collection", "delivery"
    std::optional<QString> tableNumber;
    QString paymentMethod; // "cash", "card", "khata", or "paylater" for a kitchen round
    std::optional<qint64> paymentPartnerId;
    double amountTendered = 0;
    double changeDue = 0; // kept for the caller; not sent
    std::optional<Json> customer;
    std::optional<Json> coupon;         // AppliedCoupon::toJson
    std::optional<Json> manualDiscount; // AppliedManualDiscount::toJson
    QString clientUuid;                 // also the idempotency key of the creation
    std::optional<qint64> staffId;
    std::optional<qint64> orderId; // an order that already exists
    std::optional<qint64> shiftId;

    // The table number, order, staff and shift ids travel inside "customer",
    // which is always written (an empty map when there is no customer).
    Json toJson() const;

    bool operator==(const CreateOrderPayload&) const = default;
};
