/*
 * Reads and writes a preparation station together with its category lists and an optional embedded
 * printer. Plain fields are read strictly, while the lists are read leniently: a missing or
 * malformed list becomes empty. The embedded printer is handed to DiscoveredPrinter in both
 * directions, so a wrong type inside it fails the station's read as well.
 */
#include "pos/services/printer/models/prep_station_model.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

namespace {

// The member when it is a list; anything else counts as an empty list here.
Json listOrEmpty(const Json& json, const char* key)
{
    // Returns a copy, which the callers' range loops keep alive until they end.
    const Json* value = find(json, key);
    return value != nullptr && value->is_array() ? *value : Json::array();
}

QList<qint64> readCategoryIds(const Json& json)
{
    QList<qint64> ids;
    for (const Json& element : listOrEmpty(json, "category_ids")) {
        if (element.is_number_integer()) {
            ids.append(toInt(element));
        } else if (const std::optional<qint64> id = parseDecimalInteger(textForm(element))) {
            ids.append(*id);
        }
    }
    return ids;
}

// Every element gives a name, whereas ids may be dropped, so the two lists need not match by
// position: ids 3, "x", 5 become 3, 5 beside three names.
QStringList readCategoryNames(const Json& json)
{
    QStringList names;
    for (const Json& element : listOrEmpty(json, "category_names")) {
        names.append(textForm(element));
    }
    return names;
}

std::optional<DiscoveredPrinter> readPrinterConfig(const Json& json)
{
    const Json* printer = find(json, "printer_config");
    // The id is demanded here because DiscoveredPrinter::fromJson fills every gap with a default.
    // An empty map would otherwise become a network printer at the loopback address.
    if (printer == nullptr || !printer->is_object() || find(*printer, "id") == nullptr) {
        return std::nullopt;
    }
    return DiscoveredPrinter::fromJson(*printer);
}

} // namespace

PrepStationModel PrepStationModel::fromJson(const Json& json)
{
    PrepStationModel station;
    station.id = readInt(json, "id");
    // The fallback is the default already set on the new station, so that text is kept in one
    // place.
    station.name = readString(json, "name", station.name);
    station.printerId = readOptionalInt(json, "printer_id");
    station.isDefault = readBool(json, "is_default");
    station.sortOrder = readInt(json, "sort_order");
    station.categoryIds = readCategoryIds(json);
    station.categoryNames = readCategoryNames(json);
    station.printerConfig = readPrinterConfig(json);
    return station;
}

Json PrepStationModel::toJson() const
{
    // Starts as an array because a default Json value is null; a station with no categories then
    // writes an empty list.
    Json ids = Json::array();
    for (const qint64 categoryId : categoryIds) {
        ids.push_back(categoryId);
    }
    Json names = Json::array();
    for (const QString& categoryName : categoryNames) {
        names.push_back(categoryName);
    }
    Json json;
    json["id"] = id;
    json["name"] = name;
    json["printer_id"] = printerId;
    json["is_default"] = isDefault;
    json["sort_order"] = sortOrder;
    json["category_ids"] = std::move(ids);
    json["category_names"] = std::move(names);
    // An explicit null keeps the key in the record, and readPrinterConfig() reads it back as no
    // printer.
    json["printer_config"] = printerConfig ? printerConfig->toJson() : Json(nullptr);
    return json;
}
