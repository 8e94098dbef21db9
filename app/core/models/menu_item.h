#pragma once

#include "core/models/menu_option.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// One sellable item of the catalogue.
struct MenuItem {
    qint64 id = 0;
    QString name = QStringLiteral("Item");
    QString description;
    double price = 0;
    QString sku;
    qint64 priority = 0;
    QList<qint64> categoryIds; // every category showing the item; the first is its home
    bool isAvailable = true;   // false: sold out ("86")
    bool isTracked = false;
    double stockQty = 0;
    std::optional<QString> thumb; // picture URL; absent or empty shows a placeholder
    QList<MenuOption> options;

    static MenuItem fromJson(const Json& json);
    Json toJson() const;

    MenuItem copyWith(bool available) const;
    bool hasModifiers() const;
    // Negative, zero or positive: lower priority first, then name (see CatalogOrdering).
    int compareToPriority(const MenuItem& other) const;

    bool operator==(const MenuItem&) const = default;
};
