/*
 * Reads single members out of queued JSON, giving none, or 0 from integer, where a member is
 * missing, null or of the wrong kind. The keyed readers all reach the payload through memberOf,
 * which screens out non-objects and nulls, and the number readers share wholeNumber. Nothing is
 * kept between calls.
 */
#include "pos/services/outbox_payload.h"

#include "core/utils/json_read.h"

#include <cmath>

namespace {

// Beyond this a real holds no exact whole number a 64-bit id could be.
constexpr double largestExactReal = 9.0e15;

// The pointer leads into `payload` itself, so it holds only while that lives unchanged.
const Json* memberOf(const Json& payload, const char* key)
{
    if (!payload.is_object()) {
        return nullptr;
    }
    const auto found = payload.find(key);
    return found == payload.end() || found->is_null() ? nullptr : &*found;
}

} // namespace

namespace OutboxPayload {

bool has(const Json& payload, const char* key)
{
    return memberOf(payload, key) != nullptr;
}

std::optional<qint64> wholeNumber(const Json& value)
{
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        // Truncation goes towards zero: 12.9 gives 12 and -12.9 gives -12. Infinity, NaN and sizes
        // from 9.0e15 up give none, which also keeps the cast to qint64 in range.
        const double number = std::trunc(value.get<double>());
        return std::isfinite(number) && std::fabs(number) < largestExactReal ? std::optional<qint64>(qint64(number))
                                                                             : std::nullopt;
    }
    if (value.is_string()) {
        return JsonRead::parseDecimalInteger(QString::fromStdString(value.get<std::string>()).trimmed());
    }
    return std::nullopt;
}

std::optional<qint64> optionalInteger(const Json& payload, const char* key)
{
    const Json* value = memberOf(payload, key);
    return value == nullptr ? std::nullopt : wholeNumber(*value);
}

qint64 integer(const Json& payload, const char* key)
{
    return optionalInteger(payload, key).value_or(0);
}

std::optional<QString> text(const Json& payload, const char* key)
{
    const Json* value = memberOf(payload, key);
    if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> orderKey(const Json& payload)
{
    // An empty "order_client_uuid" counts as absent here, so "client_uuid" is still tried.
    if (auto key = text(payload, "order_client_uuid")) {
        return key;
    }
    return text(payload, "client_uuid");
}

} // namespace OutboxPayload
