#pragma once

#include "core/utils/json.h"

#include <QString>

// A register of a location that a terminal may work as.
struct AvailableTerminal {
    qint64 id = 1;
    QString name = QStringLiteral("POS Terminal");
    bool isDefault = false; // only a JSON true counts

    static AvailableTerminal fromJson(const Json& json);
    Json toJson() const;

    // Stands in when a location offers no terminal: 1, "Main Counter Register", default.
    static AvailableTerminal fallback();

    bool operator==(const AvailableTerminal&) const = default;
};
