#pragma once

#include "core/utils/json.h"

#include <QString>

// One menu category.
struct CategoryModel {
    qint64 id = 0;
    QString name;
    QString slug;
    qint64 priority = 0;

    static CategoryModel fromJson(const Json& json);
    Json toJson() const;

    // Negative, zero or positive: lower priority first, then name (see CatalogOrdering).
    int compareToPriority(const CategoryModel& other) const;

    bool operator==(const CategoryModel&) const = default;
};
