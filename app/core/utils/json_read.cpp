/*
 * Turns members of a parsed JSON object into Qt and C++ values. A reader passes its keys to find,
 * which yields a pointer into the object or nullptr for a missing or null member; readOr or
 * readOptional then supplies the fallback, or hands the value to a converter that checks its kind
 * before taking it. Kind mismatches go through throwTypeError, so they reach the caller as one
 * exception type. There is no shared state, and the pointers and references handed out stay valid
 * only as long as the JSON they were taken from.
 */
#include "core/utils/json_read.h"

#include <limits>
#include <string>

void to_json(Json& json, const QString& text)
{
    json = text.toStdString();
}

namespace JsonRead {

// 2^63 as a double: the first real that no qint64 can hold.
static constexpr double kInt64Limit = 9223372036854775808.0;

// Not explicit, so a reader can be called with a bare string literal. `_keys` stays empty here,
// and findIn tells the two forms apart by `_single` being set.
JsonKeys::JsonKeys(const char* key)
    : _single(key)
{
}

// An initializer_list refers to its elements without owning them. The braces' array lives until
// the end of the calling expression, so build a JsonKeys inside the call that uses it rather than
// storing one.
JsonKeys::JsonKeys(std::initializer_list<const char*> keys)
    : _keys(keys)
{
}

// Null counts as absent for each key in turn: with keys {"a", "b"}, the object {"a": null, "b": 5}
// yields the 5. The result points into `object`, so changing or destroying that object can leave
// it dangling.
const Json* JsonKeys::findIn(const Json& object) const
{
    if (!object.is_object()) {
        throwTypeError(object, "object");
    }
    const auto lookUp = [&object](const char* key) -> const Json* {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            return nullptr;
        }
        return &*it;
    };
    if (_single != nullptr) {
        return lookUp(_single);
    }
    for (const char* key : _keys) {
        if (const Json* value = lookUp(key)) {
            return value;
        }
    }
    return nullptr;
}

void throwTypeError(const Json& value, std::string_view expected)
{
    // 302 is the library's own id for a value of the wrong type, so handlers see the same error as
    // from a failed get().
    throw Json::type_error::create(302, "type must be " + std::string(expected) + ", but is " + value.type_name(),
                                   &value);
}

const Json* find(const Json& object, const JsonKeys& keys)
{
    return keys.findIn(object);
}

QString toText(const Json& value)
{
    if (!value.is_string()) {
        throwTypeError(value, "string");
    }
    return QString::fromStdString(value.get_ref<const std::string&>());
}

double toDouble(const Json& value)
{
    if (!value.is_number()) {
        throwTypeError(value, "number");
    }
    // Integers beyond 2^53 may lose their last digits here, since a double cannot hold them all.
    return value.get<double>();
}

qint64 toInt(const Json& value)
{
    // This test must come first: is_number_integer is also true for unsigned values, and the
    // parser stores non-negative integers as unsigned. Without the range check,
    // 9223372036854775808 would turn negative in the cast.
    if (value.is_number_unsigned()) {
        if (value.get<quint64>() > static_cast<quint64>(std::numeric_limits<qint64>::max())) {
            throwTypeError(value, "an integer within 64 bits");
        }
        return static_cast<qint64>(value.get<quint64>());
    }
    // A real fails even when it is whole: 15.0 is stored as a float and is refused, where
    // toWholeNumber gives 15.
    if (!value.is_number_integer()) {
        throwTypeError(value, "integer");
    }
    return value.get<qint64>();
}

qint64 toWholeNumber(const Json& value)
{
    // Integers skip the double, which keeps large ones exact; text and other kinds are refused
    // inside toInt.
    if (!value.is_number_float()) {
        return toInt(value);
    }
    const double real = value.get<double>();
    // Written as a negated range so that NaN, for which both comparisons are false, fails as well.
    // The lower bound is included because -2^63 fits a qint64, while 2^63 does not. The cast below
    // is undefined outside this range; inside it, 12.9 gives 12 and -12.9 gives -12.
    if (!(real >= -kInt64Limit && real < kInt64Limit)) {
        throwTypeError(value, "a number within 64 bits");
    }
    return static_cast<qint64>(real);
}

bool toBool(const Json& value)
{
    if (!value.is_boolean()) {
        throwTypeError(value, "boolean");
    }
    return value.get<bool>();
}

QString textForm(const Json& value)
{
    // Text is taken directly because dump() would wrap it in quotes and escape it.
    if (value.is_string()) {
        return QString::fromStdString(value.get_ref<const std::string&>());
    }
    return QString::fromStdString(value.dump());
}

std::optional<qint64> parseDecimalInteger(QStringView text)
{
    const qsizetype start = (text.startsWith(u'-') || text.startsWith(u'+')) ? 1 : 0;
    // Catches both the empty text (size 0, start 0) and a lone sign (size 1, start 1).
    if (text.size() == start) {
        return std::nullopt;
    }
    // Checking for ASCII digits first keeps blanks, "1.5" and digits of other scripts from ever
    // reaching toLongLong.
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // With the form already checked, what fails here is a number out of range, such as
    // 9223372036854775808.
    if (!ok) {
        return std::nullopt;
    }
    return number;
}

// Reads the member with `convert` when it is there, else gives the fallback.
template <typename T, typename Convert>
static T readOr(const Json& object, const JsonKeys& keys, T fallback, Convert convert)
{
    // The fallback covers absence alone. A member that is present but of the wrong kind makes
    // `convert` throw instead of quietly becoming the fallback.
    const Json* value = find(object, keys);
    return value == nullptr ? fallback : convert(*value);
}

// `T` cannot be deduced because there is no fallback argument to take it from, so callers name it,
// as in readOptional<QString>.
template <typename T, typename Convert>
static std::optional<T> readOptional(const Json& object, const JsonKeys& keys, Convert convert)
{
    const Json* value = find(object, keys);
    if (value == nullptr) {
        return std::nullopt;
    }
    return convert(*value);
}

QString readString(const Json& object, const JsonKeys& keys, const QString& fallback)
{
    return readOr(object, keys, fallback, toText);
}

std::optional<QString> readOptionalString(const Json& object, const JsonKeys& keys)
{
    return readOptional<QString>(object, keys, toText);
}

QString readTextForm(const Json& object, const JsonKeys& keys, const QString& fallback)
{
    return readOr(object, keys, fallback, textForm);
}

std::optional<QString> readOptionalTextForm(const Json& object, const JsonKeys& keys)
{
    return readOptional<QString>(object, keys, textForm);
}

double readDouble(const Json& object, const JsonKeys& keys, double fallback)
{
    return readOr(object, keys, fallback, toDouble);
}

std::optional<double> readOptionalDouble(const Json& object, const JsonKeys& keys)
{
    return readOptional<double>(object, keys, toDouble);
}

qint64 readInt(const Json& object, const JsonKeys& keys, qint64 fallback)
{
    return readOr(object, keys, fallback, toInt);
}

std::optional<qint64> readOptionalInt(const Json& object, const JsonKeys& keys)
{
    return readOptional<qint64>(object, keys, toInt);
}

qint64 readWholeNumber(const Json& object, const JsonKeys& keys, qint64 fallback)
{
    return readOr(object, keys, fallback, toWholeNumber);
}

std::optional<qint64> readOptionalWholeNumber(const Json& object, const JsonKeys& keys)
{
    return readOptional<qint64>(object, keys, toWholeNumber);
}

bool readBool(const Json& object, const JsonKeys& keys, bool fallback)
{
    return readOr(object, keys, fallback, toBool);
}

std::optional<bool> readOptionalBool(const Json& object, const JsonKeys& keys)
{
    return readOptional<bool>(object, keys, toBool);
}

// The number 1 and the text "true" both give false. `object` itself must still be a JSON object,
// or find throws.
bool isTrue(const Json& object, const JsonKeys& keys)
{
    const Json* value = find(object, keys);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

static bool isTrueOrNumberOne(const Json& value)
{
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    // Reading as double lets one comparison cover signed, unsigned and real numbers.
    return value.is_number() && value.get<double>() == 1.0;
}

// A value that is present but not accepted gives false, not the fallback: with fallback true, a
// member holding 0 or "yes" still reads as false.
bool readTrueOrOne(const Json& object, const JsonKeys& keys, bool fallback)
{
    return readOr(object, keys, fallback, isTrueOrNumberOne);
}

bool readTrueOneOrTextOne(const Json& object, const JsonKeys& keys, bool fallback)
{
    return readOr(object, keys, fallback, [](const Json& value) {
        return isTrueOrNumberOne(value) || (value.is_string() && value.get_ref<const std::string&>() == "1");
    });
}

const Json* findObject(const Json& object, const JsonKeys& keys)
{
    const Json* value = find(object, keys);
    if (value != nullptr && !value->is_object()) {
        throwTypeError(*value, "object");
    }
    return value;
}

// Copies the member out, so the result may outlive `object`, unlike the pointer from findObject.
std::optional<Json> readOptionalObject(const Json& object, const JsonKeys& keys)
{
    const Json* value = findObject(object, keys);
    if (value == nullptr) {
        return std::nullopt;
    }
    return *value;
}

Json readArray(const Json& object, const JsonKeys& keys)
{
    const Json* value = find(object, keys);
    if (value == nullptr) {
        return Json::array();
    }
    if (!value->is_array()) {
        throwTypeError(*value, "array");
    }
    return *value;
}

// Returns a reference to `reply` or to a part of it, so `reply` must outlive the result. When
// `data` is a list or null, the whole reply comes back.
const Json& unwrapData(const Json& reply)
{
    if (reply.is_object()) {
        const auto it = reply.find("data");
        if (it != reply.end() && it->is_object()) {
            return *it;
        }
    }
    return reply;
}

Json objectOrEmpty(const Json& json, const char* key)
{
    // Looks the key up directly instead of through find, which would throw when `json` is not an
    // object.
    if (!json.is_object()) {
        return Json::object();
    }
    const auto found = json.find(key);
    return found != json.end() && found->is_object() ? *found : Json::object();
}

} // namespace JsonRead
