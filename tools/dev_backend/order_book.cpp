/*
 * Keeps the register's orders as JSON objects and answers the requests that create, list, settle,
 * fire, void and refund them. Creating goes through _once, which replays the first successful
 * reply to a repeated key; settling, firing and refunding do too, by way of _onStandingOrder,
 * which also finds the order and refuses a voided one. New cart lines pass through _storedLine,
 * which numbers them and takes their units from stock, and _reprice then works out the order's
 * figures from its lines, discount and tender. House credit, manager PINs and staff names are
 * reached through the hooks.
 */
#include "dev_backend/order_book.h"

#include "dev_backend/json_building.h"
#include "dev_backend/lenient_json.h"
#include "dev_backend/replies.h"
#include "dev_backend/sale_reading.h"
#include "dev_backend/stamped_time.h"

#include <QUrlQuery>

#include <algorithm>
#include <map>
#include <utility>

namespace dev_backend {

namespace {

using json_building::addNew;
using json_building::objectWithRoom;
using namespace lenient_json;

Json bodyOf(const RecordedRequest& request)
{
    // Parsing with exceptions off gives a discarded value for broken text, which is no object
    // either. Handlers thus get an empty object for a bad or missing body and see its fields as
    // missing.
    Json body = Json::parse(request.body.cbegin(), request.body.cend(), nullptr, false);
    return body.is_object() ? body : Json::object();
}

// When the order was made: the time the register stamped on it (a sale
// queued offline carries it, and its day and minute beside it), else now.
QString createdAtOf(const Json& body)
{
    if (std::optional<QString> createdAt = stamped_time::sent(memberRef(body, "created_at"))) {
        return std::move(*createdAt);
    }
    // Day and minute count only as a pair; with one of them missing, the order is stamped with the
    // present time.
    const QString day = text(body, "order_date");
    const QString minute = text(body, "order_time");
    if (day.isEmpty() || minute.isEmpty()) {
        return stamped_time::now();
    }
    return stamped_time::sentOrNow(Json((day + QLatin1Char('T') + minute).toStdString()));
}

// Decides whether a new order starts as an open tab or as paid. A missing payment method is none
// of these names, so such an order is stored as paid.
bool isUnpaidTender(const QString& tender)
{
    const QString lower = tender.toLower();
    return lower == QLatin1String("unpaid") || lower == QLatin1String("paylater")
        || lower == QLatin1String("paylater_provisional");
}

ScriptedReply failure(int status, const char* code, const QString& message)
{
    return replies::failure(status, code, message.toUtf8().constData());
}

bool isVoidedOrder(const Json& order)
{
    // Compared in place, without copying the string; an order with no status compares as null and
    // counts as not voided.
    return memberRef(order, "payment_status") == "voided";
}

ScriptedReply notFound(const QString& id)
{
    return failure(404, "ORDER_NOT_FOUND", QStringLiteral("Order %1 was not found.").arg(id));
}

qint64 remainingOf(const Json& line)
{
    // A line without a quantity counts as one unit. With 3 sold and 1 refunded, 2 remain.
    return integer(line, "quantity").value_or(1) - integer(line, "refunded_qty").value_or(0);
}

// What the order's refunded units gave back: their price times quantity at
// what was paid for each rupee of it, (subtotal − discount + tax) / subtotal,
// rounded to the paisa and never more than the total.
double refundedOf(const Json& order)
{
    double value = 0;
    for (const Json& line : order.at("items")) {
        value += number(line, "price") * static_cast<double>(integer(line, "refunded_qty").value_or(0));
    }
    const double subtotal = number(order, "subtotal");
    const double paid = subtotal - number(order, "discount_amount") + number(order, "tax_amount");
    // Two units at 100 with 20 off and 9 tax: paid is 189, the factor 0.945, and one refunded unit
    // gives back 94.50. A zero subtotal has nothing to divide by, so its factor is 1.
    const double factor = subtotal > 0 ? paid / subtotal : 1;
    const double total = number(order, "total");
    // The test for a positive total also keeps the clamp's upper bound from falling below its
    // lower one, which std::clamp does not allow.
    return value > 0 && total > 0 ? std::clamp(round2(value * factor), 0.0, total) : 0;
}

// A discount map: a percentage ("P", "percentage" or no type) of the subtotal,
// else a flat amount; capped at `room`.
double discountOf(const Json& discount, const char* typeKey, const char* valueKey, double subtotal, double room)
{
    if (!discount.is_object()) {
        return 0;
    }
    // The type may stand under the caller's key or under plain "type", and the value likewise
    // under "value", so coupons and manual discounts share this code.
    QString type = text(discount, typeKey);
    if (type.isEmpty()) {
        type = text(discount, "type");
    }
    const double value = number(discount, valueKey, number(discount, "value"));
    const bool isPercentage = type.isEmpty() || type == QLatin1String("P") || type == QLatin1String("percentage");
    // With a subtotal of 250, 10 percent gives 25, while a flat 300 with 250 of room gives 250.
    return round2(std::min(isPercentage ? round2(value * subtotal / 100) : value, room));
}

// Maps the stored payment status to the label shown. A paid order, like one with a status not
// listed here, reads as completed.
QString statusNameOf(const Json& order)
{
    const QString paymentStatus = text(order, "payment_status");
    if (paymentStatus == QLatin1String("voided")) {
        return QStringLiteral("Voided");
    }
    if (paymentStatus == QLatin1String("unpaid")) {
        return QStringLiteral("In Kitchen");
    }
    if (paymentStatus == QLatin1String("refunded")) {
        return QStringLiteral("Refunded");
    }
    if (paymentStatus == QLatin1String("partially_refunded")) {
        return QStringLiteral("Partially Refunded");
    }
    return QStringLiteral("Completed");
}

// The order as a hub row and as a detail: the back end's own view of it.
Json summaryOf(const Json& order)
{
    // Room for the stored members and the five set below: status_name, is_unpaid, elapsed_time,
    // cart and totals. Adding another means raising the count, or the object copies its members as
    // it grows.
    Json summary = objectWithRoom(order.size() + 5);
    for (const auto& [key, value] : order.get_ref<const Json::object_t&>()) {
        addNew(summary, key, value);
    }
    // Assigned by key rather than with addNew, so a member the order already holds under that name
    // would be replaced, not doubled.
    summary["status_name"] = statusNameOf(order).toStdString();
    summary["is_unpaid"] = text(order, "payment_status") == QLatin1String("unpaid");
    summary["elapsed_time"] = "";
    // The lines go out twice, as "items" copied above and as "cart" here.
    summary["cart"] = order.at("items");
    Json totals = Json::array({Json{{"title", "Subtotal"}, {"code", "subtotal"}, {"value", order.at("subtotal")}}});
    // The register's refund gives the discount's share back off each unit.
    if (number(order, "discount_amount") > 0) {
        totals.push_back(Json{{"title", "Discount"}, {"code", "discount"}, {"value", order.at("discount_amount")}});
    }
    totals.push_back(Json{{"title", "Tax"}, {"code", "tax"}, {"value", order.at("tax_amount")}});
    totals.push_back(Json{{"title", "Total"}, {"code", "total"}, {"value", order.at("total")}});
    summary["totals"] = std::move(totals);
    return summary;
}

// The receipt's lines, order type and table, and a registered customer's
// name (a house-credit sale's account holder) and telephone.
Json receiptDataOf(const Json& order, Json items)
{
    Json receiptData{{"items", std::move(items)}, {"order_type", order.at("order_type")}};
    if (const QString table = text(order, "table_number"); !table.isEmpty()) {
        receiptData["table_number"] = table.toStdString();
    }
    const std::string customerName = order.value("customer_name", "");
    // "Walk-In" is what _addNew stores for a sale without a customer name, so such a receipt
    // carries neither name nor telephone.
    if (!customerName.empty() && customerName != "Walk-In") {
        receiptData["customer_name"] = customerName;
        if (const std::string phone = order.value("telephone", ""); !phone.empty()) {
            receiptData["customer_phone"] = phone;
        }
    }
    return receiptData;
}

// The reply to creating or settling an order.
Json orderReply(const Json& order)
{
    Json items = Json::array();
    for (const Json& line : order.at("items")) {
        Json options = Json::array();
        for (const Json& option : line.value("selected_options", Json::array())) {
            options.push_back(option.value("name", ""));
        }
        // The line's subtotal is price times quantity before the order's discount and tax: 3 at
        // 120.50 give 361.50. Refunded units are not taken off it but told separately.
        items.push_back(Json{{"name", line.at("name")},
                             {"quantity", line.at("quantity")},
                             {"price", line.at("price")},
                             {"subtotal", round2(number(line, "price") * number(line, "quantity"))},
                             {"options", options},
                             {"comment", line.value("comment", Json())},
                             {"refunded_qty", line.value("refunded_qty", 0)}});
    }
    // The order number doubles as the invoice number, sent as text.
    return Json{{"order_id", order.at("order_id")},
                {"invoice_no", std::to_string(order.at("order_id").get<qint64>())},
                {"subtotal", order.at("subtotal")},
                {"discount_amount", order.at("discount_amount")},
                {"tax_amount", order.at("tax_amount")},
                {"pos_fee", 0.0},
                {"total", order.at("total")},
                {"payment_method", order.at("payment_method")},
                {"receipt_data", receiptDataOf(order, std::move(items))}};
}

// A stored line in the form a kitchen round's cart has it.
Json cartLineOf(const Json& line)
{
    // Each at() throws if its member is missing. _storedLine writes each one read here, with null
    // where the cart had no value, so a member dropped there must be dropped here as well.
    return Json{{"line_id", line.at("line_id")},
                {"menu_id", line.at("menu_id")},
                {"name", line.at("name")},
                {"price", line.at("price")},
                {"quantity", line.at("quantity")},
                {"comment", line.at("comment")},
                {"is_fired", true},
                {"order_batch_id", line.at("order_batch_id")},
                {"batch_number", line.at("batch_number")},
                {"is_custom", line.at("is_custom")},
                {"selected_options", line.at("selected_options")}};
}

} // namespace

OrderBook::OrderBook(Json tax, Json coupons, Hooks hooks)
    : _tax(std::move(tax))
    , _coupons(std::move(coupons))
    , _hooks(std::move(hooks))
{
}

ScriptedReply OrderBook::create(const RecordedRequest& request)
{
    const Json body = bodyOf(request);
    const QString clientUuid = text(body, "client_uuid");
    // Without the header, the sale's own client_uuid serves as the key, so a plain resend is
    // recognised too.
    const QString key = request.headers.value(QStringLiteral("x-idempotency-key"), clientUuid);
    return _once(key, [&] {
        // Second guard against a double sale: a resend under a new key still finds the order by
        // its client_uuid. Its reply is built from the order as it stands now, not as it first
        // was. An empty uuid is not indexed and finds nothing.
        if (const Json* known = _findByClientUuid(clientUuid)) {
            return replies::success(orderReply(*known));
        }
        // A refusal means nothing was stored, so back() below would be some earlier order; the
        // early return has to come first.
        if (std::optional<ScriptedReply> refusal = _addNew(body)) {
            return *refusal;
        }
        _chargeIfHouseCredit(_orders.back(), text(_orders.back(), "created_at"));
        return replies::success(orderReply(_orders.back()));
    });
}

ScriptedReply OrderBook::list(const RecordedRequest& request)
{
    const QUrlQuery query(request.query);
    const QString shiftId = query.queryItemValue(QStringLiteral("shift_id"));
    const bool onlyUnpaid = query.queryItemValue(QStringLiteral("status")) == QLatin1String("unpaid");
    bool hasLimit = false;
    const int limit = query.queryItemValue(QStringLiteral("limit")).toInt(&hasLimit);
    // A shift id that is not a number converts to 0 and so selects the orders of shift 0, not
    // every order.
    const std::optional<qint64> shift = shiftId.isEmpty() ? std::nullopt : std::optional<qint64>(shiftId.toLongLong());
    Json orders = Json::array();
    // Walks from the newest order back. The limit counts orders that passed the filters, not
    // orders looked at: with limit 2, the walk goes on until two match. A missing or non-numeric
    // limit lists every match.
    for (auto order = _orders.rbegin();
         order != _orders.rend() && (!hasLimit || static_cast<int>(orders.size()) < limit); ++order) {
        // An order without a shift is left out as soon as a shift is asked for, since an empty
        // optional equals no number.
        const bool inShift = !shift || integer(*order, "shift_id") == *shift;
        const bool isWanted = !onlyUnpaid || memberRef(*order, "payment_status") == "unpaid";
        if (inShift && isWanted) {
            orders.push_back(summaryOf(*order));
        }
    }
    return replies::success(Json{{"orders", std::move(orders)}});
}

ScriptedReply OrderBook::details(const QString& id)
{
    const Json* order = _find(id);
    return order ? replies::success(summaryOf(*order)) : notFound(id);
}

ScriptedReply OrderBook::settle(const RecordedRequest& request, const QString& id)
{
    // bind_front fixes the object, leaving a handler that takes the order and the body, as
    // _onStandingOrder calls it.
    return _onStandingOrder(request, id, "This order was voided and cannot be settled.",
                            std::bind_front(&OrderBook::_settleKnown, this));
}

ScriptedReply OrderBook::fire(const RecordedRequest& request, const QString& id)
{
    return _onStandingOrder(request, id, "This order was voided and cannot be sent to the kitchen.",
                            std::bind_front(&OrderBook::_fireKnown, this));
}

bool OrderBook::isVoided(const QString& id) const
{
    const Json* order = _find(id);
    // An unknown id gives false as well, so false does not prove that the order exists.
    return order != nullptr && isVoidedOrder(*order);
}

ScriptedReply OrderBook::voidOrder(const RecordedRequest& request, const QString& id,
                                   std::optional<qint64> bookedShiftId)
{
    // Voiding does not use _onStandingOrder, which would refuse an order already voided. An
    // unknown order is reported before the PIN is looked at.
    Json* order = _find(id);
    if (order == nullptr) {
        return notFound(id);
    }
    const Json body = bodyOf(request);
    if (!_hooks.isManagerPin(text(body, "pin"))) {
        return replies::failure(403, "INVALID_PIN", "A manager PIN is required to void an order.");
    }
    // A second void succeeds without effect.
    _voidKnown(*order, memberRef(body, "global_restock") == Json(true), bookedShiftId);
    return replies::success(Json{{"order_id", order->at("order_id")}, {"payment_status", "voided"}});
}

// Restocking gives back what refunds have not taken already, and house credit
// what they have not given back already.
void OrderBook::_voidKnown(Json& order, bool isRestocked, std::optional<qint64> bookedShiftId)
{
    // Read before it is overwritten below, because whether money was taken depends on the former
    // status.
    const QString status = text(order, "payment_status");
    if (status == QLatin1String("voided")) {
        return;
    }
    if (isRestocked) {
        // With 3 sold and 1 already refunded, 2 units go back.
        for (const Json& line : order.at("items")) {
            _restock(line, remainingOf(line));
        }
    }
    order["payment_status"] = "voided";
    // A total of 189 with 94.50 refunded leaves 94.50 to give back. An unpaid tab took no money
    // and a fully refunded order has returned it, so neither is booked below.
    const double owed = round2(number(order, "total") - number(order, "refunded_amount"));
    const bool wasCharged = status == QLatin1String("paid") || status == QLatin1String("partially_refunded");
    if (wasCharged && owed > 0) {
        _bookGivenBack(order, bookedShiftId, owed, true);
    }
    if (sale_reading::isHouseCredit(order) && wasCharged && owed > 0) {
        _hooks.returnCredit(order, owed, "Void");
    }
}

ScriptedReply OrderBook::refund(const RecordedRequest& request, const QString& id, std::optional<qint64> bookedShiftId)
{
    // The handler type has no place for a shift, so the lambda carries it to _refundKnown.
    return _onStandingOrder(
        request, id, "This order was voided and cannot be refunded.",
        [this, bookedShiftId](Json& order, const Json& body) { return _refundKnown(order, body, bookedShiftId); });
}

void OrderBook::_bookGivenBack(const Json& order, std::optional<qint64> bookedShiftId, double amount, bool isVoid)
{
    // Money given back in the order's own shift needs no entry, as the order itself shows it. An
    // order of shift 4 refunded in shift 5 is entered under 5. With no booked shift, an entry
    // without a shift is made.
    if (bookedShiftId && integer(order, "shift_id") == bookedShiftId) {
        return;
    }
    _givenBackElsewhere.push_back({.orderId = order.at("order_id").get<qint64>(),
                                   .shiftId = bookedShiftId,
                                   .amount = amount,
                                   .isCash = text(order, "payment_method").toLower() == QLatin1String("cash"),
                                   .isVoid = isVoid});
}

ScriptedReply OrderBook::provisionalBill(const QString& id)
{
    const Json* order = _find(id);
    if (order == nullptr) {
        return notFound(id);
    }
    // A read-only view: the status and figures stay as they are, and an order of whatever status
    // gets one.
    Json cart = Json::array();
    for (const Json& line : order->at("items")) {
        cart.push_back(Json{{"name", line.at("name")}, {"quantity", line.at("quantity")}, {"price", line.at("price")}});
    }
    return replies::success(Json{{"status", "provisional"},
                                 {"order_id", order->at("order_id")},
                                 {"invoice_no", std::to_string(order->at("order_id").get<qint64>())},
                                 {"cart", cart},
                                 {"total", order->at("total")}});
}

ScriptedReply OrderBook::validateCoupon(const RecordedRequest& request)
{
    const Json body = bodyOf(request);
    // " save10 " is looked up as "SAVE10". The comparison itself is exact, so the configured codes
    // have to be in capitals.
    const QString code = text(body, "code").trimmed().toUpper();
    const auto coupon = std::find_if(_coupons.begin(), _coupons.end(),
                                     [&](const Json& candidate) { return text(candidate, "code") == code; });
    if (coupon == _coupons.end()) {
        return failure(422, "COUPON_INVALID", QStringLiteral("Coupon %1 is not valid.").arg(code));
    }
    if (member(*coupon, "is_expired") == Json(true)) {
        return failure(422, "COUPON_INVALID", QStringLiteral("Coupon %1 has expired.").arg(code));
    }
    const double minimum = number(*coupon, "min_subtotal");
    // A subtotal equal to the minimum is enough, and a missing one counts as 0. Nothing is
    // recorded on success; the discount takes effect when an order arrives with the coupon.
    if (number(body, "subtotal") < minimum) {
        return failure(422, "COUPON_MIN_SPEND",
                       QStringLiteral("Coupon %1 needs a subtotal of at least %2.").arg(code).arg(minimum));
    }
    return replies::success(Json{{"code", coupon->at("code")},
                                 {"discount_type", coupon->at("discount_type")},
                                 {"discount_value", coupon->at("discount_value")}});
}

ScriptedReply OrderBook::_once(const QString& key, const std::function<ScriptedReply()>& handle)
{
    // One map serves every operation, so a key must not be shared between, say, a settlement and a
    // refund: the second would get the first one's reply and do nothing. Requests without a key
    // are handled afresh each time.
    if (!key.isEmpty()) {
        if (const auto first = _firstReplies.find(key); first != _firstReplies.end()) {
            return first->second;
        }
    }
    ScriptedReply reply = handle();
    // Refusals are not remembered, so a refund turned down for a wrong PIN can be sent again under
    // the same key.
    if (!key.isEmpty() && reply.status >= 200 && reply.status < 300) {
        _firstReplies.emplace(key, reply);
    }
    return reply;
}

const Json* OrderBook::_find(const QString& id) const
{
    // Text that is no number converts to 0, so the flag is checked to keep it from matching an
    // order by that number.
    bool isNumber = false;
    const qint64 orderId = id.toLongLong(&isNumber);
    const auto found = std::find_if(_orders.begin(), _orders.end(), [&](const Json& order) {
        return isNumber && order.at("order_id").get<qint64>() == orderId;
    });
    return found == _orders.end() ? nullptr : &*found;
}

Json* OrderBook::_find(const QString& id)
{
    // Casting const away is sound because this overload is called on a non-const book. The pointer
    // leads to the stored order, so what a handler writes through it changes the book.
    return const_cast<Json*>(std::as_const(*this)._find(id));
}

ScriptedReply OrderBook::_onStandingOrder(const RecordedRequest& request, const QString& id, const char* voidedMessage,
                                          const KnownOrderHandler& handle)
{
    // The replay comes before the other checks: a settlement repeated after the order was voided
    // still gets its first reply, not a refusal. Unlike in create, there is no other key to fall
    // back on.
    return _once(request.headers.value(QStringLiteral("x-idempotency-key")), [&] {
        Json* order = _find(id);
        if (order == nullptr) {
            return notFound(id);
        }
        if (isVoidedOrder(*order)) {
            return replies::failure(422, "ORDER_VOIDED", voidedMessage);
        }
        return handle(*order, bodyOf(request));
    });
}

Json* OrderBook::_findByClientUuid(const QString& clientUuid)
{
    const auto found = _byClientUuid.constFind(clientUuid);
    // The index holds positions, not pointers, so it stays right as orders are appended. Removing
    // or reordering orders would break it.
    return found == _byClientUuid.constEnd() ? nullptr : &_orders[*found];
}

void OrderBook::_indexByClientUuid(const Json& order, std::size_t index)
{
    const QString clientUuid = text(order, "client_uuid");
    // The first order with a uuid keeps it; a later duplicate does not take its place.
    if (!clientUuid.isEmpty() && !_byClientUuid.contains(clientUuid)) {
        _byClientUuid.insert(clientUuid, index);
    }
}

std::optional<ScriptedReply> OrderBook::_addNew(const Json& body)
{
    const Json& cart = memberRef(body, "cart");
    // Checked before any number is drawn or stock moved, so a refused order leaves no trace.
    if (!cart.is_array() || cart.empty()) {
        return replies::failure(422, "ORDER_REJECTED", "The order has no items.");
    }
    // A tab made offline arrives with its rounds already fired: each keeps
    // its number and gets a batch of its own, so the next round follows them.
    std::map<qint64, qint64> batchIdOfRound;
    Json items = Json::array();
    for (const Json& line : cart) {
        if (member(line, "is_fired") != Json(true)) {
            items.push_back(_storedLine(line, std::nullopt, std::nullopt));
            continue;
        }
        const qint64 round = integer(line, "batch_number").value_or(1);
        // try_emplace stores the next batch id only for a round not met before. With the next id
        // at 7, lines of rounds 1, 1 and 2 get batches 7, 7 and 8, and the counter ends at 9.
        const auto [known, isNewRound] = batchIdOfRound.try_emplace(round, _nextBatchId);
        if (isNewRound) {
            ++_nextBatchId;
        }
        items.push_back(_storedLine(line, known->second, round));
    }
    const Json& customer = memberRef(body, "customer");
    const QString tender = text(body, "payment_method");
    // With room for the figures the pricing adds.
    Json order = objectWithRoom(20);
    // The fourteen members added here, cashier_name included, and the six that _reprice adds fill
    // the room of 20. addNew does not look for duplicates, so each key may appear once.
    addNew(order, "order_id", _nextOrderId++);
    addNew(order, "client_uuid", member(body, "client_uuid"));
    addNew(order, "order_type", member(body, "order_type"));
    addNew(order, "table_number", member(customer, "table_number"));
    addNew(order, "customer_name", text(customer, "name").isEmpty() ? "Walk-In" : text(customer, "name").toStdString());
    addNew(order, "telephone", text(customer, "telephone").toStdString());
    const std::optional<qint64> customerId = sale_reading::customerIdOf(customer);
    addNew(order, "customer_id", customerId ? Json(*customerId) : Json());
    // The staff id at the top of the body wins over the one inside the customer.
    const Json& staffId =
        memberRef(body, "staff_id").is_null() ? memberRef(customer, "staff_id") : memberRef(body, "staff_id");
    if (const QString cashier = _hooks.staffName(staffId); !cashier.isEmpty()) {
        addNew(order, "cashier_name", cashier.toStdString());
    }
    addNew(order, "payment_status", isUnpaidTender(tender) ? "unpaid" : "paid");
    addNew(order, "payment_method", tender.toStdString());
    addNew(order, "shift_id", member(body, "shift_id"));
    addNew(order, "created_at", createdAtOf(body).toStdString());
    addNew(order, "refunded_amount", 0.0);
    addNew(order, "items", std::move(items));
    // Has to follow the members above: it reads the items, the payment method and the payment
    // status.
    _reprice(order, memberRef(body, "coupon"), memberRef(body, "manual_discount"));
    // Comes after the pricing, which sets amount_paid to the total and would overwrite the sum
    // tendered.
    _takeTender(order, body);
    // The order is about to be appended, so its position is the present size. Indexing after
    // push_back with the same expression would be off by one.
    _indexByClientUuid(order, _orders.size());
    _orders.push_back(std::move(order));
    return std::nullopt;
}

ScriptedReply OrderBook::_settleKnown(Json& order, const Json& body)
{
    const Json cart = member(body, "cart");
    // A settlement without a cart keeps the lines as they are. With one, the cart decides which
    // lines remain.
    if (cart.is_array() && !cart.empty()) {
        Json items = Json::array();
        for (const Json& line : cart) {
            const Json* stored = nullptr;
            for (const Json& known : order.at("items")) {
                if (text(known, "line_id") == text(line, "line_id")) {
                    stored = &known;
                }
            }
            // A line known by its line_id keeps its stored form, with its batch and refunded
            // units, and its stock is not taken twice. An unknown line is new: it is stored
            // without a batch and takes its units now.
            items.push_back(stored ? *stored : _storedLine(line, std::nullopt, std::nullopt));
        }
        // Replaced only after the loop, since `stored` points into the old items.
        order["items"] = items;
    }
    // The table the ticket was settled at, and the customer it was charged
    // to, where it says them.
    const Json& customer = memberRef(body, "customer");
    if (const QString table = text(customer, "table_number"); !table.isEmpty()) {
        order["table_number"] = table.toStdString();
    }
    if (const std::optional<qint64> customerId = sale_reading::customerIdOf(customer)) {
        order["customer_id"] = *customerId;
    }
    // Tender and status come before the pricing, which picks the tax rate by the one and splits
    // paid from due by the other. A tab priced at the cash rate can thus change its total when
    // settled by card.
    order["payment_method"] = text(body, "payment_method").toStdString();
    order["payment_status"] = "paid";
    _reprice(order, member(body, "coupon"), member(body, "manual_discount"));
    _takeTender(order, body);
    _chargeIfHouseCredit(order, stamped_time::now());
    return replies::success(orderReply(order));
}

void OrderBook::_chargeIfHouseCredit(const Json& order, const QString& chargedAt)
{
    // Creating passes the order's own created_at, so a sale queued offline is charged at the time
    // it was made. Settling passes the present time.
    if (sale_reading::isHouseCredit(order) && memberRef(order, "payment_status") != "voided") {
        _hooks.chargeCredit(order, chargedAt);
    }
}

ScriptedReply OrderBook::_fireKnown(Json& order, const Json& body)
{
    // The round number counts within the order: after rounds 1 and 2 comes 3, and an order with no
    // fired line starts at 1. The batch id comes from a counter shared by all orders.
    qint64 batchNumber = 0;
    for (const Json& line : order.at("items")) {
        batchNumber = std::max(batchNumber, integer(line, "batch_number").value_or(0));
    }
    ++batchNumber;
    const qint64 batchId = _nextBatchId++;
    // New lines are those whose line id the back end has not seen.
    for (const Json& line : member(body, "cart")) {
        // Searched in the order as it grows, so a line_id that occurs twice in the cart is added
        // once.
        const bool isKnown = std::any_of(order.at("items").begin(), order.at("items").end(), [&](const Json& known) {
            return text(known, "line_id") == text(line, "line_id");
        });
        if (!isKnown) {
            order["items"].push_back(_storedLine(line, batchId, batchNumber));
        }
    }
    // Two nulls keep the discount already on the order while the new lines raise the subtotal: 200
    // with 20 off and a new line of 100 is taxed on 280.
    _reprice(order, Json(), Json());
    // The reply carries the order's whole cart, earlier rounds included, not just the new lines.
    Json cart = Json::array();
    for (const Json& line : order.at("items")) {
        cart.push_back(cartLineOf(line));
    }
    return replies::success(Json{{"batch_id", batchId},
                                 {"batch_number", batchNumber},
                                 {"order_id", order.at("order_id")},
                                 {"invoice_no", std::to_string(order.at("order_id").get<qint64>())},
                                 {"cart", cart}});
}

// Each unit is refunded once. A refund gives back what was paid for its units
// (the order's discount off, its tax on), rounded on all the order's refunded
// units together, so an order's refunds add up to what it has refunded.
ScriptedReply OrderBook::_refundKnown(Json& order, const Json& body, std::optional<qint64> bookedShiftId)
{
    if (!_hooks.isManagerPin(text(body, "pin"))) {
        return replies::failure(403, "INVALID_PIN", "A manager PIN is required to refund an order.");
    }
    const Json requested = member(body, "items");
    if (!requested.is_array() || requested.empty()) {
        return replies::failure(422, "REFUND_REJECTED", "The refund lists no items.");
    }
    Json& lines = order["items"];
    // Taken before the loop raises refunded_qty; the difference from the later value is what this
    // refund pays.
    const double earlier = refundedOf(order);
    for (const Json& item : requested) {
        // A line is sought by its order_menu_id, then by its position counted from 0. An item that
        // fits neither is skipped, and the rest of the refund goes on.
        const qint64 lineId = integer(item, "order_menu_id").value_or(0);
        const qint64 position = integer(item, "line_index").value_or(-1);
        auto line = std::find_if(lines.begin(), lines.end(), [&](const Json& candidate) {
            return lineId > 0 && integer(candidate, "order_menu_id") == lineId;
        });
        if (line == lines.end() && position >= 0 && position < static_cast<qint64>(lines.size())) {
            line = lines.begin() + position;
        }
        if (line == lines.end()) {
            continue;
        }
        // Asking for 5 with 2 left takes 2, and a negative quantity takes none. Because
        // refunded_qty rises inside the loop, the same line listed twice cannot exceed what was
        // sold.
        const qint64 taken = std::max<qint64>(0, std::min(integer(item, "quantity").value_or(0), remainingOf(*line)));
        (*line)["refunded_qty"] = integer(*line, "refunded_qty").value_or(0) + taken;
        if (memberRef(item, "restock") == Json(true)) {
            _restock(*line, taken);
        }
    }
    const double refunded = refundedOf(order);
    // Three units at 10 with 20 off and no tax cost 10 together. Refunded one by one, the running
    // value is 3.33, 6.67 and 10.00, so the refunds pay 3.33, 3.34 and 3.33 and add up exactly.
    const double amount = round2(std::max(0.0, refunded - earlier));
    order["refunded_amount"] = refunded;
    const bool hasUnitsLeft =
        std::any_of(lines.begin(), lines.end(), [](const Json& line) { return remainingOf(line) > 0; });
    // The order counts as refunded once no unit is left or the money given back reaches the total,
    // whichever comes first.
    const bool isWhole = !hasUnitsLeft || refunded >= number(order, "total");
    order["payment_status"] = isWhole ? "refunded" : "partially_refunded";
    if (amount > 0) {
        _bookGivenBack(order, bookedShiftId, amount, false);
    }
    if (sale_reading::isHouseCredit(order) && amount > 0) {
        _hooks.returnCredit(order, amount, "Refund");
    }
    return replies::success(Json{{"order_id", order.at("order_id")},
                                 {"payment_status", order.at("payment_status")},
                                 {"refund_amount", amount},
                                 {"refunded_amount", refunded}});
}

// More than a conversion: each call draws a line number and takes the units from stock, so it must
// run once for a line sold. Lines already stored are copied instead.
Json OrderBook::_storedLine(const Json& cartLine, std::optional<qint64> batchId, std::optional<qint64> batchNumber)
{
    // Read in place and written member by member: a batch stores hundreds of
    // lines, and copies of the cart's values add up.
    const Json& menuId =
        memberRef(cartLine, "menu_id").is_null() ? memberRef(cartLine, "id") : memberRef(cartLine, "menu_id");
    const Json& options = memberRef(cartLine, "selected_options");
    // Exactly the fifteen members added below; one more needs a larger count.
    Json line = objectWithRoom(15);
    addNew(line, "id", menuId);
    addNew(line, "menu_id", menuId);
    // Unique across orders, not just within one; a refund can name the line by it.
    addNew(line, "order_menu_id", _nextLineId++);
    addNew(line, "line_id", memberRef(cartLine, "line_id"));
    addNew(line, "name", memberRef(cartLine, "name"));
    addNew(line, "base_name", memberRef(cartLine, "name"));
    addNew(line, "price", number(cartLine, "price"));
    addNew(line, "quantity", integer(cartLine, "quantity").value_or(1));
    addNew(line, "refunded_qty", 0);
    addNew(line, "is_custom", memberRef(cartLine, "is_custom") == Json(true));
    addNew(line, "selected_options", options.is_array() ? options : Json::array());
    addNew(line, "comment", memberRef(cartLine, "comment"));
    // Whether the line counts as fired follows from the round number passed in, not from the
    // cart's own flag.
    addNew(line, "is_fired", batchNumber.has_value());
    addNew(line, "order_batch_id", batchId ? Json(*batchId) : Json());
    addNew(line, "batch_number", batchNumber ? Json(*batchNumber) : Json());
    _restock(line, -integer(line, "quantity").value_or(0)); // sold: out of stock
    return line;
}

// An open-price line names no catalogue item and moves no stock.
void OrderBook::_restock(const Json& line, qint64 units)
{
    // Positive units return to stock and negative ones leave it: selling 3 calls this with -3,
    // which raises the units taken by 3.
    if (const std::optional<qint64> menuId = integer(line, "menu_id"); menuId && *menuId > 0 && units != 0) {
        _unitsTaken[*menuId] -= units;
    }
}

qint64 OrderBook::unitsTakenOf(qint64 menuId) const
{
    // An item that has not been sold has no entry and gives 0.
    return _unitsTaken.value(menuId);
}

// The register's own pricing rule, so its stored figures agree with ours.
void OrderBook::_reprice(Json& order, const Json& coupon, const Json& manualDiscount)
{
    // Two units at 100 with a 10 percent coupon and a flat 30 off by hand: subtotal 200, discount
    // 20 + 30 = 50, taxable 150, tax at 5 percent 7.50, total 157.50. Each step is rounded before
    // the next uses it.
    double sum = 0;
    for (const Json& line : order.at("items")) {
        sum += number(line, "price") * number(line, "quantity", 1);
    }
    const double subtotal = round2(sum);
    const double fromCoupon = discountOf(coupon, "type", "discount", subtotal, subtotal);
    // A manual percentage is worked out on the full subtotal but capped at what the coupon left.
    // On 200, a 60 percent coupon takes 120, and 50 percent by hand would be 100 but gets 80.
    const double manual =
        discountOf(manualDiscount, "discount_type", "value_entered", subtotal, std::max(0.0, subtotal - fromCoupon));
    // With neither discount given, the one on the order stays. If one is given, both are worked
    // out anew, and the missing one counts as 0.
    const double discount = coupon.is_null() && manualDiscount.is_null()
        ? number(order, "discount_amount")
        : round2(std::min(fromCoupon + manual, subtotal));
    const double taxable = round2(std::max(0.0, subtotal - discount));
    const double rate = _taxRate(text(order, "payment_method"));
    const double tax = rate > 0 ? round2(taxable * rate / 100) : 0;
    const double total = round2(taxable + tax);
    const bool isUnpaid = text(order, "payment_status") == QLatin1String("unpaid");
    order["subtotal"] = subtotal;
    order["discount_amount"] = discount;
    order["tax_amount"] = tax;
    order["total"] = total;
    // An open tab has paid nothing and owes the total; for other orders it is the reverse.
    order["amount_paid"] = isUnpaid ? 0.0 : total;
    order["balance_due"] = isUnpaid ? total : 0.0;
}

void OrderBook::_takeTender(Json& order, const Json& body)
{
    const double tendered = sale_reading::firstPaymentAmount(body);
    // 200 handed over for a total of 157.50 is stored as 200 paid, while balance_due stays 0.
    // Without a positive amount, the figure from _reprice stands.
    if (text(order, "payment_status") != QLatin1String("unpaid") && tendered > 0) {
        order["amount_paid"] = round2(tendered);
    }
}

double OrderBook::_taxRate(const QString& tender) const
{
    // The flag must be a JSON true; a missing one, or the text "true", means no tax.
    if (member(_tax, "is_tax_enabled") != Json(true)) {
        return 0;
    }
    // Each tender other than card takes the cash rate, an unpaid tab included.
    return tender.toLower() == QLatin1String("card") ? number(_tax, "card_tax_rate") : number(_tax, "cash_tax_rate");
}

} // namespace dev_backend
