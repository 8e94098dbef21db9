/*
 * Fetches a shift's order list from the back end, picks the order whose client key matches, and
 * writes its server id and line ids locally. The helpers build the list query and reshape the
 * order's lines into the form both writes take. The local order is written first and the waiting
 * refunds second, and each wait goes through whileAlive with the owner.
 */
#include "pos/services/outbox_order_id_lookup.h"

#include "core/api/api_client.h"
#include "core/api/reply_id.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_log.h"
#include "pos/services/outbox_payload.h"

namespace {

const QString ordersPath = QStringLiteral("/orders");

Json shiftOrdersQuery(std::optional<qint64> shiftId)
{
    Json query{{"status", "all"}, {"include_items", 1}};
    if (shiftId) {
        query["shift_id"] = *shiftId;
    }
    return query;
}

// The back end's lines as a batch answer names them: each line's position,
// catalogue item and server line id.
Json lineItemsOf(const Json& order)
{
    Json lineItems = Json::array();
    const Json lines = JsonRead::readArray(order, "items");
    // The position in the reply's array becomes "line_index", so the second line gets 1 whatever
    // its ids are. An id that is absent or unreadable is written as 0, and the line is still
    // listed.
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const Json& line = lines.at(index);
        lineItems.push_back(Json{{"line_index", index},
                                 {"menu_id", OutboxPayload::optionalInteger(line, "id").value_or(0)},
                                 {"order_menu_id", OutboxPayload::optionalInteger(line, "order_menu_id").value_or(0)}});
    }
    return lineItems;
}

} // namespace

OutboxOrderIdLookup::OutboxOrderIdLookup(const QObject& owner, ApiClient& api, OutboxRepository& outbox,
                                         LocalOrderRepository& localOrders)
    : _owner(&owner)
    , _api(api)
    , _outbox(outbox)
    , _localOrders(localOrders)
{
}

QCoro::Task<bool> OutboxOrderIdLookup::find(QString orderClientUuid, std::optional<qint64> shiftId)
{
    Json query = shiftOrdersQuery(shiftId);
    const Json reply = co_await whileAlive(_owner, _api.get(ordersPath, std::move(query)));
    const Json orders = JsonRead::readArray(JsonRead::unwrapData(reply), "orders");
    for (const Json& order : orders) {
        // An order without a client key reads as none, which never equals the key sought, so it is
        // passed over.
        if (OutboxPayload::text(order, "client_uuid") != orderClientUuid) {
            continue;
        }
        // Read before either write, so an order without a usable id ends the lookup with both
        // tables untouched.
        const qint64 orderId = ReplyId::required(order, "order_id");
        const Json lineItems = lineItemsOf(order);
        co_await whileAlive(_owner, _localOrders.markOrderSynced(orderClientUuid, orderId, lineItems));
        co_await whileAlive(_owner, _outbox.updatePendingRefundServerOrderId(orderClientUuid, orderId, lineItems));
        OutboxLog::sending(QStringLiteral("Order %1 found at the back end as #%2.").arg(orderClientUuid).arg(orderId));
        co_return true;
    }
    // An empty list ends here too: not found is an answer for the caller to act on, not a failure.
    co_return false;
}
