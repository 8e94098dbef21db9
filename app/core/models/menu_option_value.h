/*
 * Holds one choice as plain values with defaults, so two choices are equal only when every member
 * matches exactly.
 */
#pragma once

#include "core/utils/json.h"

#include <QString>

// One choice of an option group.
struct MenuOptionValue {
    qint64 optionValueId = 0;
    QString name;
    double price = 0;
    bool isDefault = false;

    static MenuOptionValue fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const MenuOptionValue&) const = default;
};
