/*
 * Turns stored order lines and their modifiers into structs and back, key by key. The line's
 * reader passes the entries of "selected_options" to the modifier's reader, and its writer puts
 * them back under the same key. The fired flag is read but not kept: it only fills in batch fields
 * that are missing, so both readers and writers deal with rounds alone.
 */
#include "core/models/order_item_detail.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

OrderItemOptionDetail OrderItemOptionDetail::fromJson(const Json& json)
{
    OrderItemOptionDetail option;
    option.optionValueId = readWholeNumber(json, "option_value_id");
    option.qty = readWholeNumber(json, "qty", 1);
    option.name = readString(json, "name");
    option.price = readDouble(json, "price");
    return option;
}

Json OrderItemOptionDetail::toJson() const
{
    Json json;
    json["option_value_id"] = optionValueId;
    json["qty"] = qty;
    json["name"] = name;
    json["price"] = price;
    return json;
}

OrderItemDetail OrderItemDetail::fromJson(const Json& json)
{
    OrderItemDetail item;
    if (const Json* id = find(json, "id")) {
        item.id = *id;
    }
    item.orderMenuId = readWholeNumber(json, "order_menu_id");
    item.lineId = readOptionalString(json, "line_id");
    item.name = readString(json, "name");
    // Lines without a base name of their own take the display name here.
    item.baseName = readString(json, {"base_name", "name"});
    item.price = readDouble(json, "price");
    item.quantity = readWholeNumber(json, "quantity", 1);
    item.refundedQty = readWholeNumber(json, "refunded_qty");
    item.isCustom = readBool(json, "is_custom");
    item.selectedOptions =
        readObjectList<OrderItemOptionDetail>(json, "selected_options", OrderItemOptionDetail::fromJson);

    const bool isFired = readBool(json, "is_fired");
    item.batchNumber = readOptionalWholeNumber(json, "batch_number");
    // An explicit batch number wins over the flag; only a fired line without one becomes round 1.
    if (!item.batchNumber.has_value() && isFired) {
        item.batchNumber = 1;
    }
    item.orderBatchId = readOptionalWholeNumber(json, "order_batch_id");
    // Needs the batch number settled above: a fired line with "batch_number" 3 and no
    // "order_batch_id" gets 3 here, and one with neither gets 1.
    if (!item.orderBatchId.has_value() && isFired) {
        item.orderBatchId = item.batchNumber;
    }
    item.comment = readOptionalString(json, "comment");
    return item;
}

Json OrderItemDetail::toJson() const
{
    Json json;
    // A missing id is written as an explicit null, whereas a missing line id leaves its key out.
    json["id"] = id.value_or(Json());
    json["order_menu_id"] = orderMenuId;
    if (lineId) {
        json["line_id"] = *lineId;
    }
    json["name"] = name;
    json["base_name"] = baseName;
    json["price"] = price;
    json["quantity"] = quantity;
    json["refunded_qty"] = refundedQty;
    json["is_custom"] = isCustom;
    json["selected_options"] = toJsonArray(selectedOptions);
    json["order_batch_id"] = orderBatchId;
    json["batch_number"] = batchNumber;
    json["comment"] = comment;
    return json;
}
