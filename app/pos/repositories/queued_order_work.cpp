#include "pos/repositories/queued_order_work.h"

#include "core/constants/outbox_actions.h"

namespace QueuedOrderWork {

void appendMembers(Json& target, const Json& source)
{
    for (const auto& [key, value] : source.items()) {
        target[key] = value;
    }
}

Json orderReference(const QString& orderClientUuid, std::optional<qint64> serverOrderId)
{
    if (serverOrderId.value_or(0) >= 1) {
        return Json{{"order_id", *serverOrderId}};
    }
    const std::string key = orderClientUuid.toStdString();
    return Json{{"order_client_uuid", key}, {"client_uuid", key}};
}

QString voidKey(const QString& orderClientUuid)
{
    return QStringLiteral("void_") + orderClientUuid;
}

OutboxEntry voidEntry(const QString& orderClientUuid, std::optional<qint64> serverOrderId,
                      const OrderVoidPayload& payload)
{
    Json voided = orderReference(orderClientUuid, serverOrderId);
    appendMembers(voided, payload.toJson());
    return {OutboxActions::orderVoid, voidKey(orderClientUuid), std::move(voided)};
}

} // namespace QueuedOrderWork
