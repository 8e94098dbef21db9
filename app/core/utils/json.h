#pragma once

#include <nlohmann/json.hpp>

// Insertion-ordered keys: stored JSON keeps the order its writer used, and the
// server order merge searches payload text for keys written side by side.
using Json = nlohmann::ordered_json;
