#pragma once

#include "core/models/order_void_payload.h"
#include "core/utils/json.h"
#include "pos/repositories/outbox_repository.h"

#include <QString>

#include <optional>

// How queued work names the order it concerns, and the queued form of a void,
// for every writer that queues one.
namespace QueuedOrderWork {

// Appends the members of `source` in their order; a key already present keeps
// its place and takes the new value.
void appendMembers(Json& target, const Json& source);

// A queued payload rewritten (a creation after a round or a void) keeps, from
// the queued one, the keys it lacks or holds as null among the customer,
// coupon, discounts, shift, staff, comment, table, tender details and creation
// time; keys only the queued one has are dropped.
Json withKeptKeys(Json rewritten, const Json& queued);

// The order by its server id (1 or more); else by its client key, which the
// drain turns into the server id once the order's queued creation has one.
Json orderReference(const QString& orderClientUuid, std::optional<qint64> serverOrderId);

// The outbox key of a void of the order, and the idempotency key of its
// first, online attempt: a retry from the outbox is the same request.
QString voidKey(const QString& orderClientUuid);

// The void's outbox row, its PIN as given (the caller seals it).
OutboxEntry voidEntry(const QString& orderClientUuid, std::optional<qint64> serverOrderId,
                      const OrderVoidPayload& payload);

} // namespace QueuedOrderWork
