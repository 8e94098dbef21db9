/*
 * Pins the exact text of the void body: four keys in a fixed order, with the order id 1004 left
 * out.
 */
#include "core/models/order_void_payload.h"

#include <gtest/gtest.h>

TEST(OrderVoidPayload, WritesTheFourBodyKeysWithoutTheOrderId)
{
    const OrderVoidPayload payload{1004, QStringLiteral("Customer Walkout"), QStringLiteral("walkout"), true,
                                   QStringLiteral("482913")};
    EXPECT_EQ(payload.toJson().dump(),
              R"({"reason_note":"Customer Walkout","reason_code":"walkout","global_restock":true,"pin":"482913"})");
}
