#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <string_view>

// Writing: a QString goes into Json as UTF-8 text (and an empty std::optional
// as null), so records can assign their fields directly (`json["name"] = name;`).
void to_json(Json& json, const QString& text);

// A list of records as a JSON list, each through its toJson.
template <typename Record> Json toJsonArray(const QList<Record>& records)
{
    Json list = Json::array();
    for (const Record& record : records) {
        list.push_back(record.toJson());
    }
    return list;
}

// Reading: the one place that holds the rules every record follows.
// - A key that is missing or holds null takes the caller's fallback.
// - A value of another kind than the reader accepts throws
//   nlohmann::json::type_error (Json::type_error), which reaches the caller.
//   A number too large for a 64-bit integer cannot be held either and fails
//   the same way.
// - The object read from must itself be a JSON object (a list element that
//   should be a record but is not fails the same way).
namespace JsonRead {

// One key, or several tried in turn: the first present and not null wins.
class JsonKeys {
public:
    JsonKeys(const char* key);
    JsonKeys(std::initializer_list<const char*> keys);

    const Json* findIn(const Json& object) const;

private:
    const char* _single = nullptr;
    std::initializer_list<const char*> _keys;
};

[[noreturn]] void throwTypeError(const Json& value, std::string_view expected);

// The member under the first of `keys` that is present and not null, else nullptr.
const Json* find(const Json& object, const JsonKeys& keys);

// Conversions of one value (never null here; callers handle absence first).
QString toText(const Json& value);       // text only
double toDouble(const Json& value);      // any number, integer or real
qint64 toInt(const Json& value);         // integer only, a real fails
qint64 toWholeNumber(const Json& value); // any number, truncated toward zero
bool toBool(const Json& value);          // true or false only
// Any value in its JSON text form: text unchanged, 15 -> "15", 15.0 -> "15.0",
// true -> "true", null -> "null", maps and lists as compact JSON.
QString textForm(const Json& value);
// Optional sign then decimal digits, nothing else (no blanks, no fraction).
std::optional<qint64> parseDecimalInteger(QStringView text);

QString readString(const Json& object, const JsonKeys& keys, const QString& fallback = {});
std::optional<QString> readOptionalString(const Json& object, const JsonKeys& keys);

// Any kind of value, held as its text form (see textForm).
QString readTextForm(const Json& object, const JsonKeys& keys, const QString& fallback = {});
std::optional<QString> readOptionalTextForm(const Json& object, const JsonKeys& keys);

double readDouble(const Json& object, const JsonKeys& keys, double fallback = 0.0);
std::optional<double> readOptionalDouble(const Json& object, const JsonKeys& keys);

qint64 readInt(const Json& object, const JsonKeys& keys, qint64 fallback = 0);
std::optional<qint64> readOptionalInt(const Json& object, const JsonKeys& keys);

qint64 readWholeNumber(const Json& object, const JsonKeys& keys, qint64 fallback = 0);
std::optional<qint64> readOptionalWholeNumber(const Json& object, const JsonKeys& keys);

bool readBool(const Json& object, const JsonKeys& keys, bool fallback = false);
std::optional<bool> readOptionalBool(const Json& object, const JsonKeys& keys);

// Lenient flags, which never fail on the kind of value:
// true exactly when the value is JSON true.
bool isTrue(const Json& object, const JsonKeys& keys);
// Present: true when JSON true or the number 1 (1 or 1.0); missing: fallback.
bool readTrueOrOne(const Json& object, const JsonKeys& keys, bool fallback);
// As readTrueOrOne, and the text "1" counts as true too.
bool readTrueOneOrTextOne(const Json& object, const JsonKeys& keys, bool fallback);

// A map member: nullptr when missing or null; another kind fails.
const Json* findObject(const Json& object, const JsonKeys& keys);
std::optional<Json> readOptionalObject(const Json& object, const JsonKeys& keys);
// A list member: an empty list when missing or null; another kind fails.
Json readArray(const Json& object, const JsonKeys& keys);

// A list of records: each element must be a map and is read by `read`.
template <typename Record, typename Reader>
QList<Record> readObjectList(const Json& object, const JsonKeys& keys, Reader read)
{
    QList<Record> records;
    const Json* list = find(object, keys);
    if (list == nullptr) {
        return records;
    }
    if (!list->is_array()) {
        throwTypeError(*list, "array");
    }
    records.reserve(static_cast<qsizetype>(list->size()));
    for (const Json& element : *list) {
        if (!element.is_object()) {
            throwTypeError(element, "object");
        }
        records.append(read(element));
    }
    return records;
}

// A reply's `data` member when that is a map, else the reply itself.
const Json& unwrapData(const Json& reply);
// A map member of a reply read leniently: an empty map when `json` is no map,
// or the member is missing or of another kind.
Json objectOrEmpty(const Json& json, const char* key);

} // namespace JsonRead
