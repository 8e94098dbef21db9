#pragma once

#include <nlohmann/json.hpp>

// The same alias as App's core/utils/json.h: arguments and replies on the
// channels keep their keys in insertion order.
using Json = nlohmann::ordered_json;
