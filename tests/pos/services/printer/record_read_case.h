#pragma once

#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <ostream>

namespace test {

// One JSON input of a record reader and what it must give: the written keys
// named in `expected` (each compared with the record's toJson), or a failed
// read with the JSON type error when `expected` is null.
struct ReadCase {
    const char* name;
    const char* json;
    const char* expected;
};

inline void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

template <typename Record> void expectRead(const ReadCase& c)
{
    if (c.expected == nullptr) {
        EXPECT_THROW(static_cast<void>(Record::fromJson(Json::parse(c.json))), Json::type_error) << c.json;
        return;
    }
    const Json written = Record::fromJson(Json::parse(c.json)).toJson();
    const Json expected = Json::parse(c.expected);
    for (const auto& [key, value] : expected.items()) {
        EXPECT_EQ(written.at(key), value) << c.json << " at " << key;
    }
}

} // namespace test
