// The batch of orders a register queued offline (POST /orders/sync).
#include "dev_backend/order_book.h"

#include "dev_backend/json_building.h"
#include "dev_backend/lenient_json.h"
#include "dev_backend/replies.h"

#include "core/utils/json_parse.h"

namespace dev_backend {

namespace {

using json_building::addNew;
using json_building::objectWithRoom;

QString clientUuidOf(const Json& order)
{
    const auto found = order.find("client_uuid");
    return found != order.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// The request body, or a discarded value when it is not JSON; a batch of
// orders is large, so it is read the quick way.
Json batchOf(const RecordedRequest& request)
{
    try {
        return JsonParse::parse(request.body);
    } catch (const Json::parse_error&) {
        return Json(Json::value_t::discarded);
    }
}

// The server's line ids by position, as the register matches them to its lines.
Json lineItemsOf(const Json& order)
{
    const Json& items = order.at("items");
    Json::array_t lineItems;
    lineItems.reserve(items.size());
    qint64 position = 0;
    for (const Json& line : items) {
        Json lineItem = objectWithRoom(3);
        addNew(lineItem, "line_index", position++);
        addNew(lineItem, "menu_id", line.at("menu_id"));
        addNew(lineItem, "order_menu_id", line.at("order_menu_id"));
        lineItems.push_back(std::move(lineItem));
    }
    return lineItems;
}

Json accepted(const Json& order, const char* status)
{
    Json result = objectWithRoom(4);
    addNew(result, "client_uuid", order.at("client_uuid"));
    addNew(result, "status", status);
    addNew(result, "server_order_id", order.at("order_id"));
    addNew(result, "line_items", lineItemsOf(order));
    return result;
}

} // namespace

ScriptedReply OrderBook::sync(const RecordedRequest& request)
{
    const Json body = batchOf(request);
    const auto orders = body.is_object() ? body.find("orders") : body.end();
    if (!body.is_object() || orders == body.end() || !orders->is_array()) {
        return replies::failure(422, "VALIDATION_ERROR", "The batch needs a list of orders.");
    }
    if (std::optional<ScriptedReply> refusal = _refuseResent(*orders)) {
        return std::move(*refusal);
    }
    Json results = Json::array();
    for (const Json& order : *orders) {
        if (order.is_object()) {
            results.push_back(_syncOne(order));
        }
    }
    return replies::success(Json{{"results", std::move(results)}});
}

void OrderBook::setResentOrdersAnswer(ResentOrdersAnswer answer)
{
    _resentOrdersAnswer = answer;
}

std::optional<ScriptedReply> OrderBook::_refuseResent(const Json& orders) const
{
    if (_resentOrdersAnswer == ResentOrdersAnswer::duplicate) {
        return std::nullopt;
    }
    Json held = Json::array();
    for (const Json& order : orders) {
        const auto known = order.is_object() ? _byClientUuid.constFind(clientUuidOf(order)) : _byClientUuid.cend();
        if (known != _byClientUuid.cend()) {
            held.push_back(accepted(_orders[*known], "duplicate"));
        }
    }
    if (held.empty()) {
        return std::nullopt;
    }
    ScriptedReply refusal = replies::failure(409, "DUPLICATE_REQUEST", "This batch has already been processed.");
    if (_resentOrdersAnswer == ResentOrdersAnswer::conflictWithResults) {
        refusal.body["details"] = Json{{"results", std::move(held)}};
    }
    return refusal;
}

// An order voided before it reached us is recorded as voided, and charges
// nothing. One sold offline was sold already: house credit is charged
// whatever its amount or the customer's limit. An order we hold already is
// resent voided when the register voided it without knowing we had it (the
// reply to its creation was lost): it is voided here as a void would void it.
Json OrderBook::_syncOne(const Json& order)
{
    const QString clientUuid = clientUuidOf(order);
    if (clientUuid.isEmpty()) {
        return Json{{"status", "failed"}, {"error", "The order has no client_uuid."}};
    }
    const bool isSentVoided = lenient_json::memberRef(order, "is_voided") == Json(true);
    if (Json* known = _findByClientUuid(clientUuid)) {
        if (isSentVoided) {
            // Folded into its creation, the void was made in the order's own shift.
            _voidKnown(*known, lenient_json::memberRef(order, "global_restock") == Json(true),
                       lenient_json::integer(*known, "shift_id"));
        }
        return accepted(*known, "duplicate");
    }
    if (const std::optional<ScriptedReply> refusal = _addNew(order)) {
        return Json{{"client_uuid", clientUuid.toStdString()},
                    {"status", "failed"},
                    {"error", refusal->body.value("message", std::string("Sync failed"))}};
    }
    Json& stored = _orders.back();
    if (isSentVoided) {
        stored["payment_status"] = "voided";
    }
    _chargeIfHouseCredit(stored, lenient_json::text(stored, "created_at"));
    return accepted(stored, "synced");
}

} // namespace dev_backend
