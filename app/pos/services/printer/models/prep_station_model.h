#pragma once

#include "core/utils/json.h"
#include "pos/services/printer/models/discovered_printer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One preparation station of the branch and the menu categories it prepares.
struct PrepStationModel {
    qint64 id = 0;
    QString name = QStringLiteral("Prep Station");
    std::optional<qint64> printerId; // the station's own printer on the back end
    bool isDefault = false;
    qint64 sortOrder = 0;
    QList<qint64> categoryIds;
    QStringList categoryNames; // for display
    std::optional<DiscoveredPrinter> printerConfig;

    // The id, printer id and sort order must be integers, the name text and
    // the flag true or false, else the whole read fails. Category ids keep
    // integers and texts of digits and drop the rest; the embedded printer is
    // taken only when it is a map with an id.
    static PrepStationModel fromJson(const Json& json);
    Json toJson() const;
};
