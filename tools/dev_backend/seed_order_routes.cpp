// The order and coupon routes of the seed back end; the orders live in OrderBook.
#include "dev_backend/seed_routes.h"

namespace dev_backend {

// The house-credit check runs before the order book sees the request, so a refused sale creates no
// order. Other tenders pass it untouched.
ScriptedReply SeedRoutes::_createOrder(const RecordedRequest& request, const QStringList&)
{
    if (std::optional<ScriptedReply> refusal = _houseCreditRefusal(request)) {
        return *refusal;
    }
    return _orders.create(request);
}

ScriptedReply SeedRoutes::_listOrders(const RecordedRequest& request, const QStringList&)
{
    return _orders.list(request);
}

// The id goes on as text, and is empty if the route captured nothing; the order book is left to
// make sense of it.
ScriptedReply SeedRoutes::_orderDetails(const RecordedRequest&, const QStringList& captures)
{
    return _orders.details(captures.value(0));
}

// A voided order is refused as voided, before its customer's approval is
// asked for.
ScriptedReply SeedRoutes::_settleOrder(const RecordedRequest& request, const QStringList& captures)
{
    const QString id = captures.value(0);
    if (!_orders.isVoided(id)) {
        if (std::optional<ScriptedReply> refusal = _houseCreditRefusal(request)) {
            return *refusal;
        }
    }
    // Reached for voided orders too, so their refusal comes from the order book.
    return _orders.settle(request, id);
}

ScriptedReply SeedRoutes::_fireOrder(const RecordedRequest& request, const QStringList& captures)
{
    return _orders.fire(request, captures.value(0));
}

// The shift is worked out here from the void request, because SeedRoutes keeps the shifts and the
// order book is only handed the id.
ScriptedReply SeedRoutes::_voidOrder(const RecordedRequest& request, const QStringList& captures)
{
    return _orders.voidOrder(request, captures.value(0), _openShiftIdOf(request));
}

// As with a void, the shift comes from the refund request and not from the order.
ScriptedReply SeedRoutes::_refundOrder(const RecordedRequest& request, const QStringList& captures)
{
    return _orders.refund(request, captures.value(0), _openShiftIdOf(request));
}

ScriptedReply SeedRoutes::_provisionalBill(const RecordedRequest&, const QStringList& captures)
{
    return _orders.provisionalBill(captures.value(0));
}

ScriptedReply SeedRoutes::_validateCoupon(const RecordedRequest& request, const QStringList&)
{
    return _orders.validateCoupon(request);
}

} // namespace dev_backend
