/*
 * Converts a category from and to JSON, and leaves its ranking to CatalogOrdering so that the rule
 * stays in one place.
 */
#include "core/models/category_model.h"

#include "core/models/catalog_ordering.h"
#include "core/utils/json_read.h"

using namespace JsonRead;

CategoryModel CategoryModel::fromJson(const Json& json)
{
    CategoryModel category;
    // The id may come under either key; toJson writes it as "id", which is accepted here again.
    category.id = readInt(json, {"id", "category_id"});
    category.name = readString(json, "name");
    category.slug = readString(json, "slug");
    category.priority = readInt(json, "priority");
    return category;
}

Json CategoryModel::toJson() const
{
    Json json;
    json["id"] = id;
    json["name"] = name;
    json["slug"] = slug;
    json["priority"] = priority;
    return json;
}

int CategoryModel::compareToPriority(const CategoryModel& other) const
{
    return CatalogOrdering::compare(priority, name, other.priority, other.name);
}
