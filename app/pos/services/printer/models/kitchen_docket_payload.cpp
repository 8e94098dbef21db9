/*
 * Builds kitchen ticket lines from three sources: a JSON record, a stored order line and a cart
 * line. All three give the same shape, with repeated options carrying their count in the text.
 */
#include "pos/services/printer/models/kitchen_docket_payload.h"

#include "core/models/cart_item.h"
#include "core/models/order_item_detail.h"
#include "core/utils/json_read.h"
#include "pos/services/printer/models/payload_options.h"

using namespace JsonRead;

KitchenDocketItemPayload KitchenDocketItemPayload::fromJson(const Json& json)
{
    KitchenDocketItemPayload item;
    // The counting reader is needed here: the payload has no separate field for an option's count,
    // so plain names would lose it.
    item.options = payload_options::readCounted(json);
    item.name = readString(json, "name", QStringLiteral("Item"));
    item.quantity = readWholeNumber(json, {"quantity", "qty"}, 1);
    item.comment = readOptionalString(json, "comment");
    return item;
}

KitchenDocketItemPayload KitchenDocketItemPayload::fromOrderItemDetail(const OrderItemDetail& line)
{
    KitchenDocketItemPayload item;
    item.name = line.name;
    item.quantity = line.quantity;
    // Order lines and cart lines name the count member differently, so each passes its own member
    // pointer to the shared template.
    item.options = payload_options::countedNames(line.selectedOptions, &OrderItemOptionDetail::qty);
    item.comment = line.comment;
    return item;
}

KitchenDocketItemPayload KitchenDocketItemPayload::fromCartItem(const CartItem& cartItem)
{
    KitchenDocketItemPayload item;
    item.name = cartItem.name;
    item.quantity = cartItem.quantity;
    item.options = payload_options::countedNames(cartItem.selectedOptions, &SelectedOption::quantity);
    item.comment = cartItem.comment;
    return item;
}
