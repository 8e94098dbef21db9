#pragma once

#include "core/models/available_terminal.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

// A location with the terminals offered in it.
struct AvailableLocation {
    qint64 id = 1;
    QString name = QStringLiteral("Branch");
    QList<AvailableTerminal> terminals;

    static AvailableLocation fromJson(const Json& json);
    Json toJson() const;

    // Stands in when a pairing offers no location: 1, "Default Branch", no terminals.
    static AvailableLocation fallback();

    bool operator==(const AvailableLocation&) const = default;
};
