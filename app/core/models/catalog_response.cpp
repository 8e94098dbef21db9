/*
 * Builds the catalogue by unwrapping the reply once, then handing the entries of both lists to
 * their own model's fromJson.
 */
#include "core/models/catalog_response.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

CatalogResponse CatalogResponse::fromJson(const Json& json)
{
    const Json& body = unwrapData(json);
    CatalogResponse catalog;
    catalog.categories = readObjectList<CategoryModel>(body, "categories", CategoryModel::fromJson);
    catalog.menus = readObjectList<MenuItem>(body, "menus", MenuItem::fromJson);
    return catalog;
}
