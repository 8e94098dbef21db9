/*
 * Converts a terminal to and from JSON and supplies a default one. Reading passes the struct's own
 * defaults as fallbacks.
 */
#include "core/models/available_terminal.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

AvailableTerminal AvailableTerminal::fromJson(const Json& json)
{
    AvailableTerminal terminal;
    terminal.id = readInt(json, "id", terminal.id);
    terminal.name = readString(json, "name", terminal.name);
    terminal.isDefault = isTrue(json, "is_default");
    return terminal;
}

Json AvailableTerminal::toJson() const
{
    Json json;
    json["id"] = id;
    json["name"] = name;
    json["is_default"] = isDefault;
    return json;
}

AvailableTerminal AvailableTerminal::fallback()
{
    // Values follow the order in which the fields are declared, so reordering those fields breaks
    // this.
    return AvailableTerminal{1, QStringLiteral("Main Counter Register"), true};
}
