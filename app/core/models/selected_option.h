#pragma once

#include "core/utils/json.h"

#include <QString>

// One modifier value chosen for a cart line.
struct SelectedOption {
    qint64 optionValueId = 0;
    QString optionName; // the option group the value belongs to
    QString name;
    double price = 0; // one unit of the value
    qint64 quantity = 1;

    static SelectedOption fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const SelectedOption&) const = default;
};
