#pragma once

#include "core/models/cart_item.h"
#include "core/models/create_order_payload.h"
#include "pos/repositories/order_repository.h"
#include "support/await.h"

#include <QString>

namespace test {

// A cash sale of one Chicken Karahi under `key`, made while the back end
// cannot be reached, so it waits in the outbox. True when it went offline.
inline bool sellOffline(OrderRepository& orders, const QString& key)
{
    CartItem karahi;
    karahi.lineId = QStringLiteral("101_1741496650123456");
    karahi.menuId = 101;
    karahi.name = QStringLiteral("Chicken Karahi");
    karahi.price = 1200;
    CreateOrderPayload sale;
    sale.cart = Json::array({karahi.toJson()});
    sale.paymentMethod = QStringLiteral("cash");
    sale.amountTendered = 1200;
    sale.clientUuid = key;
    sale.staffId = 7;
    return await(orders.submitOrder(sale)).isOffline;
}

} // namespace test
