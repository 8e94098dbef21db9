/*
 * Checks the request body for creating or settling an order, comparing complete dumps so that key
 * order, number format and left-out keys are all fixed. The first test follows a paid counter
 * sale, a dine-in round to be paid later, and the settling of that same order. The second looks at
 * the customer block, which carries the order, table, staff and shift ids next to the customer's
 * own keys.
 */
#include "core/models/create_order_payload.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Serves as both input and expected output, so it must stay in the exact compact form that dump()
// writes. Parsing keeps the key order, which lets the text come back unchanged. Its lines add up
// to 1450 + 2 × 150 = 1750.
constexpr const char* kCounterCart =
    R"([{"line_id":"101_1741496650123456","menu_id":101,"id":101,"name":"Chicken Karahi","price":1450.0,)"
    R"("quantity":1,"comment":null,"is_fired":false,"order_batch_id":null,"batch_number":null,"is_custom":false,)"
    R"("selected_options":[{"option_value_id":1001,"option_name":"Size","name":"Half","price":0.0,"qty":1,)"
    R"("quantity":1},{"option_value_id":1004,"option_name":"Spice Level","name":"Medium","price":0.0,"qty":1,)"
    R"("quantity":1}]},{"line_id":"301_1741496655123456","menu_id":301,"id":301,"name":"Garlic Naan",)"
    R"("price":150.0,"quantity":2,"comment":null,"is_fired":false,"order_batch_id":null,"batch_number":null,)"
    R"("is_custom":false,"selected_options":[]}])";

// The first piece needs the ~ delimiter because the name ends in a parenthesis followed by a
// quote, which would close a plain raw string early.
constexpr const char* kKitchenCart =
    R"~([{"line_id":"201_1741497590123456","menu_id":201,"id":201,"name":"Seekh Kebab (4 pcs)","price":950.0,)~"
    R"("quantity":1,"comment":"Well done","is_fired":true,"order_batch_id":1,"batch_number":1,"is_custom":false,)"
    R"("selected_options":[]}])";

} // namespace

TEST(CreateOrderPayload, WritesTheOrderRequestsTheBackEndDocuments)
{
    CreateOrderPayload sale;
    sale.shiftId = 41;
    sale.cart = Json::parse(kCounterCart);
    sale.orderType = QStringLiteral("counter");
    sale.paymentMethod = QStringLiteral("cash");
    sale.amountTendered = 2100;
    sale.changeDue = 70;
    sale.clientUuid = QStringLiteral("pos_1741496700000_2");
    sale.staffId = 7;
    // Fields that were not set, such as the order id and coupon, leave no key behind. The change
    // of 70 is not sent either. No customer was given, yet a customer block is still written to
    // hold the staff and shift ids.
    EXPECT_EQ(sale.toJson().dump(),
              std::string(R"({"shift_id":41,"cart":)") + kCounterCart
                  + R"(,"order_type":"counter","payment_method":"cash","payments":[{"method":"cash","amount":2100.0}],)"
                    R"("customer":{"staff_id":7,"shift_id":41},"client_uuid":"pos_1741496700000_2","staff_id":7})");

    CreateOrderPayload firstRound;
    firstRound.shiftId = 41;
    firstRound.cart = Json::parse(kKitchenCart);
    firstRound.orderType = QStringLiteral("dinein");
    firstRound.tableNumber = QStringLiteral("5");
    firstRound.paymentMethod = QStringLiteral("paylater");
    firstRound.clientUuid = QStringLiteral("ord_1741497600000_5");
    firstRound.staffId = 7;
    // With no amount tendered, the payment is still listed, with the integer 0, while a tendered
    // amount is written as a double such as 2100.0.
    EXPECT_EQ(
        firstRound.toJson().dump(),
        std::string(R"({"shift_id":41,"cart":)") + kKitchenCart
            + R"(,"order_type":"dinein","payment_method":"paylater","payments":[{"method":"paylater","amount":0}],)"
              R"("customer":{"table_number":"5","staff_id":7,"shift_id":41},"client_uuid":"ord_1741497600000_5",)"
              R"("staff_id":7})");

    // Starts from the first round, so cart, table and client uuid stay the same. The order id now
    // appears twice, at the front of the body and inside the customer block.
    CreateOrderPayload settle = firstRound;
    settle.orderId = 1002;
    settle.paymentMethod = QStringLiteral("card");
    settle.paymentPartnerId = 1;
    settle.amountTendered = 1417.5;
    EXPECT_EQ(settle.toJson().dump(),
              std::string(R"({"order_id":1002,"shift_id":41,"cart":)") + kKitchenCart
                  + R"(,"order_type":"dinein","payment_method":"card","payment_partner_id":1,)"
                    R"("payments":[{"method":"card","amount":1417.5}],"customer":{"order_id":1002,"table_number":"5",)"
                    R"("staff_id":7,"shift_id":41},"client_uuid":"ord_1741497600000_5","staff_id":7})");
}

TEST(CreateOrderPayload, IdsTravelInsideTheCustomerBlockAfterItsOwnKeys)
{
    CreateOrderPayload payload;
    payload.orderId = 77;
    // A table number that is set but empty is left out of the customer block, just like an absent
    // one.
    payload.tableNumber = QString();
    payload.staffId = 5;
    payload.paymentMethod = QStringLiteral("khata");
    payload.amountTendered = -20; // never a negative payment
    payload.clientUuid = QStringLiteral("settle_77_1741500000000");
    EXPECT_EQ(payload.toJson()["customer"].dump(), R"({"order_id":77,"staff_id":5})");
    EXPECT_EQ(payload.toJson()["payments"].dump(), R"([{"method":"khata","amount":0}])");
    // The staff id must be the last key of the body.
    EXPECT_EQ(payload.toJson().back(), 5);

    // The customer's own keys stay in front and the ids are added behind them. No shift was set,
    // so shift_id is missing here and from the body.
    payload.customer = Json::parse(R"({"id":501,"customer_id":501,"name":"Imran Qureshi","khata_approval_id":315})");
    payload.coupon = Json::parse(R"({"code":"SAVE10","discount":10.0,"value":10.0,"type":"P"})");
    payload.manualDiscount = Json::parse(R"({"discount_type":"fixed","value_entered":50.0})");
    const Json json = payload.toJson();
    EXPECT_EQ(
        json["customer"].dump(),
        R"({"id":501,"customer_id":501,"name":"Imran Qureshi","khata_approval_id":315,"order_id":77,"staff_id":5})");
    EXPECT_EQ(json.dump().find("change_due"), std::string::npos);
    // Joins the top-level keys in the order written, which checks their sequence without repeating
    // the values. The cart and order type were never set on this payload, yet their keys are still
    // present.
    std::string keys;
    for (const auto& item : json.items()) {
        keys += item.key() + ",";
    }
    EXPECT_EQ(keys,
              "order_id,cart,order_type,payment_method,payments,customer,coupon,manual_discount,client_uuid,"
              "staff_id,");
}
