#pragma once

#include "core/utils/json.h"

#include <cstddef>
#include <string>
#include <utility>

// Building the back end's answers and records: a batch of orders builds
// hundreds of them, so objects are given their room up front and filled
// member by member.
namespace dev_backend::json_building {

// An object with room for `count` members. An ordered object that outgrows
// its room copies every member it has (lines and all), not moves them.
inline Json objectWithRoom(std::size_t count)
{
    Json object = Json::object();
    object.get_ref<Json::object_t&>().reserve(count);
    return object;
}

// Adds a member the object does not hold yet, without the search for it that
// `object[key]` makes through every member already there.
inline void addNew(Json& object, std::string key, Json value)
{
    object.get_ref<Json::object_t&>().emplace_back(std::move(key), std::move(value));
}

} // namespace dev_backend::json_building
