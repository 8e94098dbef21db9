#pragma once

#include "core/models/menu_option_value.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

// One option group (modifier group) of a menu item.
struct MenuOption {
    qint64 menuOptionId = 0;
    qint64 optionId = 0;
    QString optionName = QStringLiteral("Option");
    QString displayType = QStringLiteral("radio"); // "radio", "select", "checkbox", "quantity"
    bool isRequired = false;
    qint64 minSelected = 0; // at least 1 for a required group
    qint64 maxSelected = 0; // 0: no upper limit
    QList<MenuOptionValue> values;

    static MenuOption fromJson(const Json& json);
    Json toJson() const;

    // Display type tests ignore letter case; a type outside the four is none of them.
    bool isSingleSelect() const;
    bool isCheckbox() const;
    bool isQuantity() const;

    bool operator==(const MenuOption&) const = default;
};
