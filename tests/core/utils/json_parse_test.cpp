#include "core/utils/json_parse.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Values of every kind, nested, with the key orders and repeats a writer may
// leave, and the escapes, characters and numbers at the edges of what is read
// directly; each must read as Json::parse reads it, key order included.
const std::string wellFormedTexts[] = {
    R"({"b":1,"a":{"z":[1,2,{"y":null}],"x":true},"c":-1.5e3,"d":"\u00e9\n"})",
    R"({"a":1,"b":2,"a":3})",
    R"([{"k":{"k":{"k":[]}}},{},[],"",18446744073709551615,-9223372036854775808,0.1])",
    R"(  {"cart":[{"id":1,"options":[]},{"id":2}],"total":10092.0}  )",
    R"("text")",
    "null",
    " \t\r\n[true , false,null ] \n",
    R"(["q\"b\\s\/b\bf\fn\nr\rt\t", "caf\u00e9 \ud83c\udf54"])",
    "[\"caf\xC3\xA9\", \"\xD9\x83\xD8\xB1\xD8\xA7\xDA\x86\xDB\x8C\", \"\xE2\x82\xA8\", \"\xF0\x9F\x8D\x94\"]",
    "[0, -0, 7, -7, 0.5, -2.25, 1e5, 1E-5, 6.02e+23, 1.7976931348623157e308, 5e-324]",
    "[18446744073709551616, -9223372036854775809, 1e-400]",
    "\xEF\xBB\xBF{\"a\":1}",
    std::string(200, '[') + std::string(200, ']'),
};

// Texts that are not JSON, one for each way it can fail.
const std::string malformedTexts[] = {
    "",
    "{",
    R"({"a":})",
    R"({"a":1,})",
    "[1 2]",
    "{} x",
    "1e400",
    R"({"a":"\x"})",
    "nul",
    "[1,]",
    R"({"a" 1})",
    R"({1:2})",
    "01",
    "-",
    "1.",
    "1e",
    "+1",
    ".5",
    "\"open",
    "\"\x01\"",
    "\"\xC0\xAF\"",
    "\"\xED\xA0\x80\"",
    "\"\xF4\x90\x80\x80\"",
    "\"\xE2\x82\"",
    R"("\ud83c")",
    "tru",
    "[" + std::string(300, '['),
};

// Whether `read` and `expected` hold the same kinds at the same places:
// Json's own == takes 1 (unsigned), 1 (signed) and 1.0 as equal.
bool haveSameKinds(const Json& read, const Json& expected)
{
    if (read.type() != expected.type() || read.size() != expected.size()) {
        return false;
    }
    if (read.is_object()) {
        auto other = expected.begin();
        for (auto member = read.begin(); member != read.end(); ++member, ++other) {
            if (member.key() != other.key() || !haveSameKinds(member.value(), other.value())) {
                return false;
            }
        }
    } else if (read.is_array()) {
        for (std::size_t index = 0; index < read.size(); ++index) {
            if (!haveSameKinds(read[index], expected[index])) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

TEST(JsonParse, ReadsWhatJsonParseReadsInTheSameKeyOrder)
{
    for (const std::string& text : wellFormedTexts) {
        SCOPED_TRACE(text);
        const Json expected = Json::parse(text);
        const Json read = JsonParse::parse(text);
        EXPECT_EQ(read, expected);
        EXPECT_EQ(read.dump(), expected.dump());
        EXPECT_TRUE(haveSameKinds(read, expected));
    }
}

// The direct reader either reads a text exactly as Json::parse does or gives
// it up; it never takes text the library refuses.
TEST(JsonParse, TheDirectReaderReadsExactlyOrGivesUp)
{
    for (const std::string& text : wellFormedTexts) {
        SCOPED_TRACE(text);
        const std::optional<Json> read = JsonParse::detail::DirectReader(text.data(), text.data() + text.size()).read();
        if (read) {
            EXPECT_EQ(read->dump(), Json::parse(text).dump());
            EXPECT_TRUE(haveSameKinds(*read, Json::parse(text)));
        }
    }
    for (const std::string& text : malformedTexts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(JsonParse::detail::DirectReader(text.data(), text.data() + text.size()).read());
    }
}

// What the register and the back end exchange is read directly, not twice.
TEST(JsonParse, TheDirectReaderTakesPayloadsAndRepliesItself)
{
    const std::string texts[] = {
        R"({"cart":[{"line_id":"line-0","menu_id":101,"price":1450.0,"quantity":2,"comment":null,)"
        R"("is_fired":false,"selected_options":[{"name":"Extra \"hot\"","price":0}]}],"client_uuid":"pos_1",)"
        R"("customer":{"name":"Ayesha Bano"},"order_total":-10092.5})",
        "{\"name\":\"\xD8\xA8\xD8\xB1\xDB\x8C\xD8\xA7\xD9\x86\xDB\x8C\",\"note\":\"no onion\\nextra raita\"}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(JsonParse::detail::DirectReader(text.data(), text.data() + text.size()).read());
    }
}

TEST(JsonParse, KeysAddedAfterReadingKeepTheirPlaceAndTheReadMembers)
{
    Json read = JsonParse::parse(std::string(R"({"cart":[{"id":1}],"total":5})"));
    read["client_uuid"] = "pos_1";
    read["is_offline_sync"] = true;
    EXPECT_EQ(read.dump(), R"({"cart":[{"id":1}],"total":5,"client_uuid":"pos_1","is_offline_sync":true})");
}

TEST(JsonParse, RefusesWhatJsonParseRefusesWithTheSameError)
{
    for (const std::string& text : malformedTexts) {
        SCOPED_TRACE(text);
        std::string expected;
        try {
            const Json read = Json::parse(text);
        } catch (const Json::exception& error) {
            expected = error.what();
        }
        ASSERT_FALSE(expected.empty());
        try {
            const Json read = JsonParse::parse(text);
            ADD_FAILURE() << "no error, read " << read.dump();
        } catch (const Json::exception& error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
}
