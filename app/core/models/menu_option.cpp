/*
 * Converts an option group and its choices from and to JSON, and sorts the group by display type
 * into single choice, checkbox or quantity. The minimum is adjusted during reading, so the promise
 * that a required group asks for at least one choice holds for groups made by fromJson, not for
 * ones filled in by hand.
 */
#include "core/models/menu_option.h"

#include "core/utils/json_read.h"

#include <algorithm>

using namespace JsonRead;

MenuOption MenuOption::fromJson(const Json& json)
{
    MenuOption option;
    option.menuOptionId = readInt(json, "menu_option_id");
    option.optionId = readInt(json, "option_id");
    option.optionName = readString(json, "option_name", option.optionName);
    option.displayType = readString(json, "display_type", option.displayType);
    option.isRequired = readBool(json, "is_required");
    option.minSelected = readInt(json, "min_selected");
    // A required group sent with minimum 0 gets 1, and one with 2 keeps 2. An optional group keeps
    // the minimum as sent.
    if (option.isRequired) {
        option.minSelected = std::max<qint64>(option.minSelected, 1);
    }
    option.maxSelected = readInt(json, "max_selected");
    option.values = readObjectList<MenuOptionValue>(json, "values", MenuOptionValue::fromJson);
    return option;
}

Json MenuOption::toJson() const
{
    Json json;
    json["menu_option_id"] = menuOptionId;
    json["option_id"] = optionId;
    json["option_name"] = optionName;
    json["display_type"] = displayType;
    json["is_required"] = isRequired;
    json["min_selected"] = minSelected;
    json["max_selected"] = maxSelected;
    json["values"] = toJsonArray(values);
    return json;
}

bool MenuOption::isSingleSelect() const
{
    // Both a radio list and a drop-down allow one choice, so "Radio" and "SELECT" give true alike.
    const QString type = displayType.toLower();
    return type == QLatin1String("radio") || type == QLatin1String("select");
}

bool MenuOption::isCheckbox() const
{
    return displayType.toLower() == QLatin1String("checkbox");
}

bool MenuOption::isQuantity() const
{
    return displayType.toLower() == QLatin1String("quantity");
}
