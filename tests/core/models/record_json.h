#pragma once

#include "core/utils/json.h"

#include <string>

namespace test {

// A record read from `text` and written back, as compact JSON text: equal to
// `text` when the writer keeps every key, in order, with its kind.
template <typename Record> std::string roundTrip(const std::string& text)
{
    return Record::fromJson(Json::parse(text)).toJson().dump();
}

} // namespace test
