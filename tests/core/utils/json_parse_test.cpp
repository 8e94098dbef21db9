#include "core/utils/json_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Values of every kind, nested, with the key orders and repeats a writer may
// leave; each must read as Json::parse reads it, key order included.
const char* const wellFormedTexts[] = {
    R"({"b":1,"a":{"z":[1,2,{"y":null}],"x":true},"c":-1.5e3,"d":"\u00e9\n"})",
    R"({"a":1,"b":2,"a":3})",
    R"([{"k":{"k":{"k":[]}}},{},[],"",18446744073709551615,-9223372036854775808,0.1])",
    R"(  {"cart":[{"id":1,"options":[]},{"id":2}],"total":10092.0}  )",
    R"("text")",
    "null",
};

// Texts that are not JSON, one for each way it can fail.
const char* const malformedTexts[] = {"", "{", R"({"a":})", R"({"a":1,})", "[1 2]", "{} x", R"({"a":"\x"})", "nul"};

} // namespace

TEST(JsonParse, ReadsWhatJsonParseReadsInTheSameKeyOrder)
{
    for (const std::string text : wellFormedTexts) {
        SCOPED_TRACE(text);
        const Json expected = Json::parse(text);
        const Json read = JsonParse::parse(text);
        EXPECT_EQ(read, expected);
        EXPECT_EQ(read.dump(), expected.dump());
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
    for (const std::string text : malformedTexts) {
        SCOPED_TRACE(text);
        std::string expected;
        try {
            const Json read = Json::parse(text);
        } catch (const Json::parse_error& error) {
            expected = error.what();
        }
        ASSERT_FALSE(expected.empty());
        try {
            const Json read = JsonParse::parse(text);
            ADD_FAILURE() << "no error, read " << read.dump();
        } catch (const Json::parse_error& error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
}
