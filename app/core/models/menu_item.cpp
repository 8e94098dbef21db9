/*
 * Converts a catalogue item from and to JSON, leaving its option groups to MenuOption, and
 * compares items for sorting. Reading accepts two names for some members; writing uses the first
 * of them, so a written item can be read back.
 */
#include "core/models/menu_item.h"

#include "core/models/catalog_ordering.h"
#include "core/utils/json_read.h"

using namespace JsonRead;

MenuItem MenuItem::fromJson(const Json& json)
{
    MenuItem item;
    item.id = readInt(json, {"id", "menu_id"});
    item.name = readString(json, {"name", "menu_name"}, item.name);
    item.description = readString(json, "description");
    item.price = readDouble(json, "price");
    item.sku = readString(json, "sku");
    item.priority = readInt(json, {"priority", "menu_priority"});
    // The order of the ids must be kept, as the first one is the item's home category.
    for (const Json& categoryId : readArray(json, "category_ids")) {
        item.categoryIds.append(toWholeNumber(categoryId));
    }
    // An item sent without this flag counts as available, while a missing "is_tracked" counts as
    // false.
    item.isAvailable = readBool(json, "is_available", true);
    item.isTracked = readBool(json, "is_tracked");
    item.stockQty = readDouble(json, "stock_qty");
    item.thumb = readOptionalString(json, {"thumb", "thumb_url"});
    item.options = readObjectList<MenuOption>(json, "options", MenuOption::fromJson);
    return item;
}

Json MenuItem::toJson() const
{
    Json categories = Json::array();
    for (qint64 categoryId : categoryIds) {
        categories.push_back(categoryId);
    }
    Json json;
    json["id"] = id;
    json["name"] = name;
    json["description"] = description;
    json["price"] = price;
    json["sku"] = sku;
    json["priority"] = priority;
    json["category_ids"] = std::move(categories);
    json["is_available"] = isAvailable;
    json["is_tracked"] = isTracked;
    json["stock_qty"] = stockQty;
    // Written in every case, even without a picture.
    json["thumb"] = thumb;
    json["options"] = toJsonArray(options);
    return json;
}

MenuItem MenuItem::copyWith(bool available) const
{
    // The change is made on a copy, so this item keeps its own availability.
    MenuItem copy = *this;
    copy.isAvailable = available;
    return copy;
}

bool MenuItem::hasModifiers() const
{
    return !options.isEmpty();
}

int MenuItem::compareToPriority(const MenuItem& other) const
{
    return CatalogOrdering::compare(priority, name, other.priority, other.name);
}
