#pragma once

#include <nlohmann/json.hpp>

#include <optional>

// Insertion-ordered keys: stored JSON keeps the order its writer used, and the
// server order merge searches payload text for keys written side by side.
using Json = nlohmann::ordered_json;

// An empty std::optional is written as null. Declared beside Json itself so that
// no code converts an optional before seeing how.
namespace nlohmann {
template <typename T> struct adl_serializer<std::optional<T>> {
    template <typename BasicJson> static void to_json(BasicJson& json, const std::optional<T>& value)
    {
        if (value.has_value()) {
            json = *value;
        } else {
            json = nullptr;
        }
    }
};
} // namespace nlohmann
