/*
 * Converts one choice of an option group from and to JSON; the id may arrive under either of two
 * names but is written under the first.
 */
#include "core/models/menu_option_value.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

MenuOptionValue MenuOptionValue::fromJson(const Json& json)
{
    MenuOptionValue value;
    value.optionValueId = readInt(json, {"option_value_id", "id"});
    value.name = readString(json, "name");
    value.price = readDouble(json, "price");
    value.isDefault = readBool(json, "is_default");
    return value;
}

Json MenuOptionValue::toJson() const
{
    Json json;
    json["option_value_id"] = optionValueId;
    json["name"] = name;
    json["price"] = price;
    json["is_default"] = isDefault;
    return json;
}
