#pragma once

#include "core/models/category_model.h"
#include "core/models/menu_item.h"
#include "core/utils/json.h"

#include <QList>

// The catalogue as the back end sends it; read only.
struct CatalogResponse {
    QList<CategoryModel> categories;
    QList<MenuItem> menus;

    // Reads from the reply's "data" map when it has one, else from the reply.
    static CatalogResponse fromJson(const Json& json);

    bool operator==(const CatalogResponse&) const = default;
};
