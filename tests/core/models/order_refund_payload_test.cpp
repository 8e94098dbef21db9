/*
 * Checks the body written for a refund: items, reason note, reason code and pin, in that order,
 * with the order id left out.
 */
#include "core/models/order_refund_payload.h"

#include <gtest/gtest.h>

TEST(OrderRefundPayload, WritesItemsReasonsAndPinWithoutTheOrderId)
{
    OrderRefundPayload payload;
    payload.orderId = 1001;
    payload.items = Json::parse(
        R"([{"line_index":1,"menu_id":301,"order_menu_id":5002,"quantity":1,"unit_price":150.0,"restock":false}])");
    payload.reasonNote = QStringLiteral("Food Quality / Complaint");
    payload.reasonCode = QStringLiteral("customer_complaint");
    payload.pin = QStringLiteral("482913");
    EXPECT_EQ(payload.toJson().dump(),
              R"({"items":[{"line_index":1,"menu_id":301,"order_menu_id":5002,"quantity":1,"unit_price":150.0,)"
              R"("restock":false}],"reason_note":"Food Quality / Complaint","reason_code":"customer_complaint",)"
              R"("pin":"482913"})");

    payload.reasonNote.reset();
    // On its own this would pass without the key too, since [] on a mutable Json object adds a
    // missing key as null. The size check below shows that the key is really written.
    EXPECT_EQ(payload.toJson()["reason_note"], nullptr);
    EXPECT_EQ(payload.toJson().size(), 4u);
}
