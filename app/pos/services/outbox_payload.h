#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// Lenient reading of queued payloads. They were written by this terminal over
// several versions, so an id may be an integer, a real or a digit text; a
// value of any other kind counts as absent rather than failing the row.
namespace OutboxPayload {

// Present and not null.
bool has(const Json& payload, const char* key);
// A whole number: integers, reals (truncated) and digit texts; none for
// anything else.
std::optional<qint64> wholeNumber(const Json& value);
// The member as a whole number, none when absent, null or of another kind.
std::optional<qint64> optionalInteger(const Json& payload, const char* key);
// As optionalInteger, absent reading as 0.
qint64 integer(const Json& payload, const char* key);
// A text that is not empty.
std::optional<QString> text(const Json& payload, const char* key);
// The client key of the order a queued action concerns: its
// "order_client_uuid", else its "client_uuid".
std::optional<QString> orderKey(const Json& payload);

} // namespace OutboxPayload
