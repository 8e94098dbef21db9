/*
 * Sends shift requests to the back end and turns the replies into models. Each coroutine builds
 * its request, awaits the reply through whileAlive, then hands the JSON to a parser, in most calls
 * after peeling off its wrapping. Opening a shift and handing one over end in the same check for
 * an id. The posting calls take an optional idempotency key that travels as a header, so the
 * caller decides which attempts share one.
 */
#include "pos/repositories/shift_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_endpoints.h"
#include "core/api/reply_id.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"

using namespace JsonRead;

// The reply's `data` object when it has one, else the reply; a JSON object either way.
static const Json& unwrapObject(const Json& reply)
{
    // The result refers into `reply`, so callers keep the reply in a named local until parsing is
    // done.
    const Json& body = unwrapData(reply);
    // An array, null or plain value fails here instead of reaching a model's parser.
    if (!body.is_object()) {
        throwTypeError(body, "object");
    }
    return body;
}

// Some replies nest their record once more under `member`.
static const Json& unwrapMember(const Json& reply, const char* member)
{
    const Json& body = unwrapObject(reply);
    const auto nested = body.find(member);
    // With member "shift", {"data": {"shift": {"id": 7}}} and {"id": 7} both give {"id": 7}; a
    // member that is no object is ignored and the outer body is used.
    return nested != body.end() && nested->is_object() ? *nested : body;
}

// A shift counts as opened only under the id the back end gave it.
static ShiftSummary openedShiftOf(const Json& reply)
{
    const Json& shift = unwrapMember(reply, "shift");
    ReplyId::required(shift, "id");
    return ShiftSummary::fromJson(shift);
}

static ApiHeaders idempotencyHeaders(const std::optional<QString>& key)
{
    ApiHeaders headers;
    // Only an absent key leaves the header out; an empty string is still set.
    if (key) {
        headers.set(QStringLiteral("X-Idempotency-Key"), *key);
    }
    return headers;
}

ShiftRepository::ShiftRepository(ApiClient& api)
    : _api(api)
{
}

QCoro::Task<CurrentShiftResponse> ShiftRepository::getCurrentShift()
{
    // The parser gets the whole reply here, wrapping included.
    const Json reply = co_await whileAlive(this, _api.get(QStringLiteral("/shifts/current")));
    co_return CurrentShiftResponse::fromJson(reply);
}

// The optional texts are taken by value, so the coroutine owns them across its suspension;
// references could dangle once the caller moves on.
QCoro::Task<ShiftSummary> ShiftRepository::openShift(double openingFloat, std::optional<qint64> userId,
                                                     std::optional<QString> notes,
                                                     std::optional<QString> idempotencyKey)
{
    Json body;
    body["opening_float"] = openingFloat;
    if (userId) {
        body["user_id"] = *userId;
    }
    // Empty notes are treated like missing ones, and the member is left out.
    if (notes && !notes->isEmpty()) {
        body["notes"] = *notes;
    }
    const Json reply =
        co_await whileAlive(this, _api.post(QStringLiteral("/shifts"), body, idempotencyHeaders(idempotencyKey)));
    co_return openedShiftOf(reply);
}

QCoro::Task<CloseShiftResult> ShiftRepository::closeShift(qint64 shiftId, CloseShiftPayload payload,
                                                          std::optional<QString> idempotencyKey)
{
    const Json reply = co_await whileAlive(
        this, _api.post(ApiEndpoints::shiftClose(shiftId), payload.toJson(), idempotencyHeaders(idempotencyKey)));
    co_return CloseShiftResult::fromJson(unwrapObject(reply));
}

QCoro::Task<CashDropResult> ShiftRepository::recordCashDrop(qint64 shiftId, CashDropPayload payload,
                                                            std::optional<QString> idempotencyKey)
{
    const Json reply = co_await whileAlive(
        this, _api.post(ApiEndpoints::shiftCashDrops(shiftId), payload.toJson(), idempotencyHeaders(idempotencyKey)));
    co_return CashDropResult::fromJson(unwrapObject(reply));
}

QCoro::Task<XReportData> ShiftRepository::getXReport(qint64 shiftId, QString managerPin)
{
    // A default Json is null, and without a PIN no member would turn it into an object, so it
    // starts as an empty one.
    Json query = Json::object();
    if (!managerPin.isEmpty()) {
        query["manager_pin"] = managerPin;
    }
    const Json reply = co_await whileAlive(this, _api.get(ApiEndpoints::shiftXReport(shiftId), query));
    co_return XReportData::fromJson(unwrapMember(reply, "x_report"));
}

QCoro::Task<ShiftSummary> ShiftRepository::handoverShift(qint64 shiftId, qint64 incomingStaffId,
                                                         QString incomingStaffPin,
                                                         std::optional<QString> idempotencyKey)
{
    Json body;
    body["incoming_staff_id"] = incomingStaffId;
    // Spaces around the PIN are dropped: " 1234 " is sent as "1234".
    body["incoming_staff_pin"] = incomingStaffPin.trimmed();
    const Json reply = co_await whileAlive(
        this, _api.post(ApiEndpoints::shiftHandover(shiftId), body, idempotencyHeaders(idempotencyKey)));
    co_return openedShiftOf(reply);
}

QCoro::Task<Json> ShiftRepository::closeWaste(qint64 shiftId, CloseWastePayload payload,
                                              std::optional<QString> idempotencyKey)
{
    const Json reply = co_await whileAlive(
        this, _api.post(ApiEndpoints::shiftCloseWaste(shiftId), payload.toJson(), idempotencyHeaders(idempotencyKey)));
    // Returned as a copy, since `reply` ends with the coroutine.
    co_return unwrapObject(reply);
}
