/*
 * Reads a reply's id strictly, turning a missing or unusable id into an ApiException; required
 * leans on optional and adds only the refusal of an absent key.
 */
#include "core/api/reply_id.h"

#include "core/api/api_exception.h"

namespace ReplyId {

std::optional<qint64> optional(const Json& body, const JsonRead::JsonKeys& keys)
{
    if (!body.is_object()) {
        throw ApiException::unreadableReply(
            QStringLiteral("The reply is a %1, not an object.").arg(QString::fromUtf8(body.type_name())));
    }
    const Json* id = JsonRead::find(body, keys);
    if (id == nullptr) {
        return std::nullopt;
    }
    // The type is tested first, so get sees integers only: 7 passes, while 0, -3, "7" and 7.0 are
    // refused.
    if (!id->is_number_integer() || id->get<qint64>() < 1) {
        throw ApiException::unreadableReply(
            QStringLiteral("The reply names no usable id: %1").arg(QString::fromStdString(id->dump())));
    }
    return id->get<qint64>();
}

qint64 required(const Json& body, const JsonRead::JsonKeys& keys)
{
    const std::optional<qint64> id = optional(body, keys);
    if (!id) {
        throw ApiException::unreadableReply(QStringLiteral("The reply names no id."));
    }
    return *id;
}

} // namespace ReplyId
