/*
 * Converts a chosen modifier to and from JSON, with the same keys in both directions.
 */
#include "core/models/selected_option.h"

#include "core/utils/json_read.h"

SelectedOption SelectedOption::fromJson(const Json& json)
{
    using namespace JsonRead;
    SelectedOption option;
    option.optionValueId = readInt(json, "option_value_id");
    option.optionName = readString(json, "option_name");
    option.name = readString(json, "name");
    option.price = readDouble(json, "price");
    // Either key can supply the quantity, and 1 is the fallback. toJson writes both keys with the
    // same number, so its own output reads back alike through either.
    option.quantity = readInt(json, {"quantity", "qty"}, 1);
    return option;
}

Json SelectedOption::toJson() const
{
    Json json;
    json["option_value_id"] = optionValueId;
    json["option_name"] = optionName;
    json["name"] = name;
    json["price"] = price;
    // Readers of kitchen rounds and order requests look for either key.
    json["qty"] = quantity;
    json["quantity"] = quantity;
    return json;
}
