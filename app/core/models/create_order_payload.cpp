/*
 * Builds the request body for an order, leaving out optional parts that have no value. The order,
 * shift and staff ids are written twice, at the top level and inside the customer block.
 */
#include "core/models/create_order_payload.h"

#include "core/utils/json_read.h"

Json CreateOrderPayload::toJson() const
{
    Json json = Json::object();
    if (orderId.has_value()) {
        json["order_id"] = *orderId;
    }
    if (shiftId.has_value()) {
        json["shift_id"] = *shiftId;
    }
    json["cart"] = cart;
    json["order_type"] = orderType;
    json["payment_method"] = paymentMethod;
    if (paymentPartnerId.has_value()) {
        json["payment_partner_id"] = *paymentPartnerId;
    }
    Json payment;
    payment["method"] = paymentMethod;
    // Nothing tendered is the whole number 0, as the back end has always seen it.
    payment["amount"] = amountTendered > 0 ? Json(amountTendered) : Json(0);
    // One payment entry covers the order, with the same method as the top-level "payment_method".
    json["payments"] = Json::array({payment});

    // Starts from a copy of the attached customer, or an empty object, so the block is sent even
    // without a customer. The keys set below replace any of the same name in that map.
    Json customerBlock = customer.value_or(Json::object());
    if (orderId.has_value()) {
        customerBlock["order_id"] = *orderId;
    }
    // An empty table number counts as none.
    if (tableNumber.has_value() && !tableNumber->isEmpty()) {
        customerBlock["table_number"] = *tableNumber;
    }
    if (staffId.has_value()) {
        customerBlock["staff_id"] = *staffId;
    }
    if (shiftId.has_value()) {
        customerBlock["shift_id"] = *shiftId;
    }
    json["customer"] = std::move(customerBlock);

    if (coupon.has_value()) {
        json["coupon"] = *coupon;
    }
    if (manualDiscount.has_value()) {
        json["manual_discount"] = *manualDiscount;
    }
    json["client_uuid"] = clientUuid;
    if (staffId.has_value()) {
        json["staff_id"] = *staffId;
    }
    return json;
}
