/*
 * Converts a location and its nested terminals to and from JSON. Reading accepts a second key for
 * the id and the name, while writing uses only "id" and "name".
 */
#include "core/models/available_location.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

AvailableLocation AvailableLocation::fromJson(const Json& json)
{
    AvailableLocation location;
    location.id = readInt(json, {"id", "location_id"}, location.id);
    location.name = readString(json, {"name", "location_name"}, location.name);
    location.terminals = readObjectList<AvailableTerminal>(json, "terminals", AvailableTerminal::fromJson);
    return location;
}

Json AvailableLocation::toJson() const
{
    Json json;
    json["id"] = id;
    json["name"] = name;
    json["terminals"] = toJsonArray(terminals);
    return json;
}

AvailableLocation AvailableLocation::fallback()
{
    // AvailableTerminal::fallback is not added here; the list stays empty.
    return AvailableLocation{1, QStringLiteral("Default Branch"), {}};
}
