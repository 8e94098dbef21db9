/*
 * Pins down how the JsonRead readers turn a member of a Json map into a Qt or C++ value: which
 * kinds a reader takes, when it falls back and when it throws Json::type_error. Short texts are
 * parsed into maps and handed to the readers, and one table of numbers runs through three numeric
 * readers side by side. The last test goes the other way and checks the text written from Qt
 * strings, numbers and optionals.
 */
#include "core/utils/json_read.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace JsonRead;

namespace {

Json parse(const char* text)
{
    return Json::parse(text);
}

} // namespace

TEST(JsonRead, MissingAndNullTakeTheFallbackForEveryReader)
{
    const Json object = parse(R"({"a": null})");
    // "a" is present but null and "missing" is absent, so the loop holds both cases to the same
    // results.
    for (const char* key : {"a", "missing"}) {
        // The fallbacks differ from the default values of their types, 2.5 rather than 0 and true
        // rather than false, so a reader that ignored its fallback would fail here.
        EXPECT_EQ(readString(object, key, QStringLiteral("x")), QStringLiteral("x"));
        EXPECT_EQ(readTextForm(object, key, QStringLiteral("y")), QStringLiteral("y"));
        EXPECT_EQ(readDouble(object, key, 2.5), 2.5);
        EXPECT_EQ(readInt(object, key, 7), 7);
        EXPECT_EQ(readWholeNumber(object, key, 8), 8);
        EXPECT_TRUE(readBool(object, key, true));
        EXPECT_TRUE(readTrueOrOne(object, key, true));
        EXPECT_TRUE(readTrueOneOrTextOne(object, key, true));
        EXPECT_FALSE(isTrue(object, key));
        EXPECT_FALSE(readOptionalString(object, key).has_value());
        EXPECT_FALSE(readOptionalTextForm(object, key).has_value());
        EXPECT_FALSE(readOptionalDouble(object, key).has_value());
        EXPECT_FALSE(readOptionalInt(object, key).has_value());
        EXPECT_FALSE(readOptionalWholeNumber(object, key).has_value());
        EXPECT_FALSE(readOptionalBool(object, key).has_value());
        EXPECT_FALSE(readOptionalObject(object, key).has_value());
        // An absent or null list reads as an empty array, so a caller can loop over the result
        // without a check.
        EXPECT_EQ(readArray(object, key), Json::array());
    }
}

TEST(JsonRead, SeveralKeysTakeTheFirstPresentAndNotNull)
{
    const Json object = parse(R"({"id": null, "staff_id": 7, "user_id": 9, "name": ""})");
    // "id" is null and is passed over; "staff_id" comes next in the list and gives 7, ahead of the
    // 9 in "user_id".
    EXPECT_EQ(readInt(object, {"id", "staff_id", "user_id"}, 1), 7);
    EXPECT_EQ(readInt(object, {"nothing", "user_id"}, 1), 9);
    EXPECT_EQ(readInt(object, {"nothing", "else"}, 1), 1);
    // A present empty text is a value and wins over the next key.
    EXPECT_EQ(readString(object, {"name", "staff_id"}), QString());
}

// One JSON value and what each of the three numeric readers makes of it. Where an accepts flag is
// false the reader must throw, and the number beside the flag is not looked at.
struct NumberCase {
    const char* name;
    const char* json;
    bool intAccepts;
    qint64 asInt;
    bool wholeAccepts;
    qint64 asWhole;
    bool doubleAccepts;
    double asDouble;
};

class JsonNumbers : public ::testing::TestWithParam<NumberCase> { };

TEST_P(JsonNumbers, ConvertOrFailWithATypeError)
{
    const NumberCase& c = GetParam();
    // The text goes in without added quotes, so the row with 5 tests a JSON integer and only the
    // row that brings its own quotes tests a JSON string.
    const Json object = Json::parse(std::string(R"({"v": )") + c.json + "}");
    // readInt goes by the kind and not the value: 5.0 is refused although it is whole.
    if (c.intAccepts) {
        EXPECT_EQ(readInt(object, "v"), c.asInt);
    } else {
        EXPECT_THROW(readInt(object, "v"), Json::type_error);
    }
    // readWholeNumber also takes reals and drops the fraction towards zero, 2.9 to 2 and -2.9 to
    // -2. It still throws for a number outside the qint64 range, such as 1e300.
    if (c.wholeAccepts) {
        EXPECT_EQ(readWholeNumber(object, "v"), c.asWhole);
    } else {
        EXPECT_THROW(readWholeNumber(object, "v"), Json::type_error);
    }
    // readDouble takes integers and reals alike, even 18446744073709551615, which no qint64 can
    // hold. Text, booleans and lists still throw.
    if (c.doubleAccepts) {
        EXPECT_DOUBLE_EQ(readDouble(object, "v"), c.asDouble);
    } else {
        EXPECT_THROW(readDouble(object, "v"), Json::type_error);
    }
}

// The ends of the qint64 range. The nearest double to the largest value is one above it, so an
// integer reader that went through double could not return kMax.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// The last argument names each case after its name field, which GoogleTest requires to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, JsonNumbers,
    ::testing::Values(
        NumberCase{"integer", "5", true, 5, true, 5, true, 5.0},
        NumberCase{"negative", "-42", true, -42, true, -42, true, -42.0},
        NumberCase{"real_truncates_toward_zero", "2.9", false, 0, true, 2, true, 2.9},
        NumberCase{"negative_real_truncates_toward_zero", "-2.9", false, 0, true, -2, true, -2.9},
        NumberCase{"whole_real_is_still_a_real", "5.0", false, 0, true, 5, true, 5.0},
        NumberCase{"largest_integer", "9223372036854775807", true, kMax, true, kMax, true, 9.223372036854775807e18},
        NumberCase{"smallest_integer", "-9223372036854775808", true, kMin, true, kMin, true, -9.223372036854775808e18},
        NumberCase{"unsigned_beyond_64_bits", "18446744073709551615", false, 0, false, 0, true,
                   1.8446744073709551615e19},
        NumberCase{"huge_real", "1e300", false, 0, false, 0, true, 1e300},
        NumberCase{"text_number", R"("5")", false, 0, false, 0, false, 0},
        NumberCase{"boolean", "true", false, 0, false, 0, false, 0},
        NumberCase{"list", "[1]", false, 0, false, 0, false, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A present value of the wrong kind is an error, also for a reader that returns an optional; the
// fallback covers absent and null members, not mistakes of kind.
TEST(JsonRead, TextAndFlagsAcceptOnlyTheirKind)
{
    const Json object = parse(R"({"n": 1, "s": "true", "b": true, "o": {}})");
    EXPECT_THROW(readString(object, "n"), Json::type_error);
    EXPECT_THROW(readOptionalString(object, "b"), Json::type_error);
    EXPECT_THROW(readBool(object, "s"), Json::type_error);
    EXPECT_THROW(readBool(object, "n"), Json::type_error);
    EXPECT_THROW(readArray(object, "o"), Json::type_error);
    EXPECT_THROW(findObject(object, "s"), Json::type_error);
    // The escape stands in a raw string, so the JSON parser decodes it and not the compiler.
    EXPECT_EQ(readString(parse(R"({"s": "Chai \u00e9"})"), "s"), QString::fromUtf8("Chai é"));
}

// A null document is refused, unlike a null member, which takes the fallback.
TEST(JsonRead, ReadingFromSomethingThatIsNotAMapFails)
{
    EXPECT_THROW(readString(parse("[1, 2]"), "name"), Json::type_error);
    EXPECT_THROW(readInt(parse("null"), "id"), Json::type_error);
    EXPECT_THROW(readString(parse(R"("text")"), "name"), Json::type_error);
}

TEST(JsonRead, LenientFlagsNeverFailOnTheKind)
{
    // The readers widen step by step over these cases: isTrue takes true, readTrueOrOne adds the
    // numbers 1 and 1.0, and readTrueOneOrTextOne adds the text "1".
    struct FlagCase {
        const char* json;
        bool isTrue;
        bool trueOrOne;
        bool textOneToo;
    };
    const FlagCase cases[] = {
        {"true", true, true, true},         {"false", false, false, false}, {"1", false, true, true},
        {"1.0", false, true, true},         {"0", false, false, false},     {R"("1")", false, false, true},
        {R"("true")", false, false, false}, {"2", false, false, false},     {"{}", false, false, false},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.json);
        const Json object = Json::parse(std::string(R"({"f": )") + c.json + "}");
        EXPECT_EQ(isTrue(object, "f"), c.isTrue);
        // The fallback is true, so a false result shows that a present but unsuitable value gives
        // false and does not fall back.
        EXPECT_EQ(readTrueOrOne(object, "f", true), c.trueOrOne);
        EXPECT_EQ(readTrueOneOrTextOne(object, "f", true), c.textOneToo);
    }
}

// Text comes out bare, without JSON quotes; other kinds keep their JSON spelling, so 15.0 does not
// shrink to 15.
TEST(JsonRead, TextFormWritesAnyValueAsItsJsonText)
{
    EXPECT_EQ(textForm(Json("A1")), QStringLiteral("A1"));
    EXPECT_EQ(textForm(Json(15)), QStringLiteral("15"));
    EXPECT_EQ(textForm(Json(15.0)), QStringLiteral("15.0"));
    EXPECT_EQ(textForm(Json(-3)), QStringLiteral("-3"));
    EXPECT_EQ(textForm(Json(true)), QStringLiteral("true"));
    EXPECT_EQ(textForm(Json()), QStringLiteral("null"));
    EXPECT_EQ(textForm(parse(R"({"b":1,"a":[2]})")), QStringLiteral(R"({"b":1,"a":[2]})"));
}

TEST(JsonRead, DecimalIntegerTextIsSignAndDigitsOnly)
{
    EXPECT_EQ(parseDecimalInteger(u"31"), 31);
    EXPECT_EQ(parseDecimalInteger(u"-10"), -10);
    EXPECT_EQ(parseDecimalInteger(u"+7"), 7);
    EXPECT_EQ(parseDecimalInteger(u"9223372036854775807"), std::numeric_limits<qint64>::max());
    // The last text is one above the qint64 maximum and must give no value instead of wrapping
    // round.
    for (const char16_t* bad : {u"", u"-", u"12.0", u" 12", u"12 ", u"1e3", u"0x1F", u"abc", u"9223372036854775808"}) {
        EXPECT_FALSE(parseDecimalInteger(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    }
}

TEST(JsonRead, ListsOfRecordsRequireMapElements)
{
    const auto readId = [](const Json& element) { return readInt(element, "id"); };
    // The parentheses round the expected list keep the macro from splitting its arguments at the
    // comma inside the braces.
    EXPECT_EQ((readObjectList<qint64>(parse(R"({"l": [{"id": 1}, {"id": 2}]})"), "l", readId)), (QList<qint64>{1, 2}));
    EXPECT_TRUE((readObjectList<qint64>(parse(R"({"l": null})"), "l", readId)).isEmpty());
    EXPECT_THROW((readObjectList<qint64>(parse(R"({"l": [{"id": 1}, 3]})"), "l", readId)), Json::type_error);
    EXPECT_THROW((readObjectList<qint64>(parse(R"({"l": {"id": 1}})"), "l", readId)), Json::type_error);
}

// Unwrapping drops the siblings of "data", here "b". With a list or text under "data", or a list
// as the whole value, the input comes back as it was.
TEST(JsonRead, DataIsUnwrappedOnlyWhenItIsAMap)
{
    EXPECT_EQ(unwrapData(parse(R"({"data": {"a": 1}, "b": 2})")), parse(R"({"a": 1})"));
    EXPECT_EQ(unwrapData(parse(R"({"data": [1], "b": 2})")), parse(R"({"data": [1], "b": 2})"));
    EXPECT_EQ(unwrapData(parse(R"({"data": "x"})")), parse(R"({"data": "x"})"));
    EXPECT_EQ(unwrapData(parse("[1]")), parse("[1]"));
}

TEST(JsonWrite, StoredTextIsCompactInInsertionOrderWithIntegersAndRealsKept)
{
    // The keys are set out of alphabetical order, so a map that sorted them would fail the
    // comparison.
    Json json;
    json["zeta"] = QStringLiteral("Kabab \u00e9");
    json["amount"] = 5000.0;
    json["count"] = qint64{3};
    json["cents"] = 0.1;
    json["none"] = std::optional<QString>();
    json["some"] = std::optional<qint64>(12);
    json["alpha"] = std::optional<double>(-2.5);
    EXPECT_EQ(QString::fromStdString(json.dump()),
              QString::fromUtf8(R"({"zeta":"Kabab é","amount":5000.0,"count":3,"cents":0.1,)"
                                R"("none":null,"some":12,"alpha":-2.5})"));
}
