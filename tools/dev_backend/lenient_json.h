#pragma once

#include "core/utils/json.h"

#include <QString>

#include <cmath>
#include <optional>

// How the back end reads the register's requests and its own records: a value
// of another kind counts as missing, so a sloppy request is refused or
// defaulted, never crashes the back end.
namespace dev_backend::lenient_json {

// Money to the paisa, half away from zero.
inline double round2(double amount)
{
    return std::round(amount * 100) / 100;
}

inline double number(const Json& object, const char* key, double fallback = 0)
{
    const auto found = object.is_object() ? object.find(key) : object.end();
    return object.is_object() && found != object.end() && found->is_number() ? found->get<double>() : fallback;
}

inline std::optional<qint64> integer(const Json& object, const char* key)
{
    const auto found = object.is_object() ? object.find(key) : object.end();
    if (!object.is_object() || found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    return static_cast<qint64>(found->get<double>());
}

inline QString text(const Json& object, const char* key)
{
    const auto found = object.is_object() ? object.find(key) : object.end();
    return object.is_object() && found != object.end() && found->is_string()
        ? QString::fromStdString(found->get<std::string>())
        : QString();
}

inline Json member(const Json& object, const char* key)
{
    const auto found = object.is_object() ? object.find(key) : object.end();
    return object.is_object() && found != object.end() ? *found : Json();
}

// As member, without a copy: the value lives as long as `object` does.
inline const Json& memberRef(const Json& object, const char* key)
{
    static const Json missing;
    const auto found = object.is_object() ? object.find(key) : object.end();
    return object.is_object() && found != object.end() ? *found : missing;
}

} // namespace dev_backend::lenient_json
