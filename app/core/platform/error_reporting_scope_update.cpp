/*
 * Turns a scope change into the map updateScope sends, with both tag keys present even when empty.
 */
#include "core/platform/error_reporting_scope_update.h"

#include "core/utils/json_read.h"

Json ErrorReportingScopeUpdate::toJson() const
{
    Json tags = Json::object();
    for (const auto& [key, value] : setTags) {
        tags[key.toStdString()] = value;
    }
    Json removed = Json::array();
    for (const QString& key : removedTags) {
        removed.push_back(key);
    }
    Json json{{"set_tags", std::move(tags)}, {"remove_tags", std::move(removed)}};
    // The key has three states: the new user, null for a removal, or left out. A user wins over
    // isUserRemoved.
    if (user) {
        json["user"] = *user;
    } else if (isUserRemoved) {
        json["user"] = nullptr;
    }
    return json;
}
