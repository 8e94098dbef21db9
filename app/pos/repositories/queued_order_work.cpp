/*
 * Builds the JSON that outbox work carries about an order. A void's entry starts as the order
 * reference, and the void payload's members are then written over it, so a name present in both
 * ends with the payload's value. A rewritten payload is instead filled only where it has a gap.
 * Nothing here writes to the outbox; callers get the finished values back.
 */
#include "pos/repositories/queued_order_work.h"

#include "core/constants/outbox_actions.h"

#include <array>

namespace QueuedOrderWork {

namespace {

// The order's creation time goes too: the back end files the order under it.
constexpr std::array keptPayloadKeys = {
    "customer", "coupon",       "manual_discount",    "shift_id", "local_shift_id", "shift_uuid", "staff_id",
    "comment",  "table_number", "payment_partner_id", "payments", "created_at",     "order_date", "order_time"};

const Json* presentMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    // Null counts as absent. The pointer refers into `object`, so it holds only while that object
    // is unchanged.
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

} // namespace

void appendMembers(Json& target, const Json& source)
{
    for (const auto& [key, value] : source.items()) {
        target[key] = value;
    }
}

Json withKeptKeys(Json rewritten, const Json& queued)
{
    if (!queued.is_object()) {
        return rewritten;
    }
    for (const char* key : keptPayloadKeys) {
        const Json* old = presentMember(queued, key);
        // A queued coupon "A" replaces a missing or null one, but an empty string in `rewritten`
        // stands.
        if (old != nullptr && presentMember(rewritten, key) == nullptr) {
            rewritten[key] = *old;
        }
    }
    return rewritten;
}

Json orderReference(const QString& orderClientUuid, std::optional<qint64> serverOrderId)
{
    // No id, 0 and negatives all fall through to the client key.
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
