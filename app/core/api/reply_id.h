#pragma once

#include "core/utils/json.h"
#include "core/utils/json_read.h"

#include <QtGlobal>

#include <optional>

// The id a reply names for what the request created or settled. A reply that
// names none, or one that is no integer of 1 or more, is not a success: these
// throw ApiException::unreadableReply, so callers take it as a reply that could
// not be read and never record the work as done without its id.
namespace ReplyId {

// The id under the first present of `keys` in `body`, which must be a JSON object.
qint64 required(const Json& body, const JsonRead::JsonKeys& keys);
// As required, but none when no key is present.
std::optional<qint64> optional(const Json& body, const JsonRead::JsonKeys& keys);

} // namespace ReplyId
