// The orders of one shift as its summary and its reports count them, and what
// a handover and a waste close do to the orders still open.
#include "dev_backend/order_book.h"

#include "dev_backend/lenient_json.h"

namespace dev_backend {

namespace {

using namespace lenient_json;

// How many orders, and what they came to.
struct Tally {
    qint64 count = 0;
    double amount = 0;

    void add(double more)
    {
        ++count;
        amount = round2(amount + more);
    }
};

bool isOpen(const Json& order)
{
    return memberRef(order, "payment_status") == "unpaid";
}

bool isInShift(const Json& order, qint64 shiftId)
{
    return integer(order, "shift_id") == shiftId;
}

// What an order gave back in shifts other than its own.
struct GivenBackOutside {
    double refunded = 0;
    bool isVoided = false;
};

} // namespace

// A voided order counts as placed, neither settled nor open; its discount
// still counts, as the register's own report counts it. What an order gave
// back in another shift leaves its sales here as they were.
Json OrderBook::booksOf(qint64 shiftId) const
{
    QHash<qint64, GivenBackOutside> givenBackOutside;
    double cashGivenBackHere = 0;
    for (const GivenBackElsewhere& given : _givenBackElsewhere) {
        GivenBackOutside& outside = givenBackOutside[given.orderId];
        if (given.isVoid) {
            outside.isVoided = true;
        } else {
            outside.refunded = round2(outside.refunded + given.amount);
        }
        if (given.shiftId == shiftId && given.isCash) {
            cashGivenBackHere = round2(cashGivenBackHere + given.amount);
        }
    }
    double cash = 0;
    double digital = 0;
    double khata = 0;
    qint64 placed = 0;
    qint64 settled = 0;
    Tally open;
    Tally voided;
    Tally refunded;
    Tally discounted;
    for (const Json& order : _orders) {
        if (!isInShift(order, shiftId)) {
            continue;
        }
        ++placed;
        const double total = number(order, "total");
        if (const double discount = number(order, "discount_amount"); discount > 0) {
            discounted.add(discount);
        }
        const QString status = text(order, "payment_status");
        const GivenBackOutside outside = givenBackOutside.value(order.at("order_id").get<qint64>());
        if (status == QLatin1String("voided") && !outside.isVoided) {
            voided.add(total);
            continue;
        }
        if (status == QLatin1String("unpaid")) {
            open.add(total);
            continue;
        }
        ++settled;
        const double refundedHere = round2(number(order, "refunded_amount") - outside.refunded);
        const bool isRefunded = status == QLatin1String("refunded") || status == QLatin1String("partially_refunded");
        if (refundedHere > 0 || (isRefunded && outside.refunded == 0)) {
            refunded.add(refundedHere);
        }
        const QString tender = text(order, "payment_method").toLower();
        double& takings = tender == QLatin1String("cash") ? cash : tender == QLatin1String("khata") ? khata : digital;
        takings = round2(takings + total - refundedHere);
    }
    const Json summary{{"cash_sales", cash},
                       {"digital_sales", digital},
                       {"khata_sales", khata},
                       {"total_orders_count", placed},
                       {"settled_orders_count", settled},
                       {"unsettled_count", open.count},
                       {"unsettled_total", open.amount}};
    const Json report{{"total_orders", placed},
                      {"void_orders_count", voided.count},
                      {"void_orders_amount", voided.amount},
                      {"refund_orders_count", refunded.count},
                      {"refund_orders_amount", refunded.amount},
                      {"discount_orders_count", discounted.count},
                      {"discount_orders_amount", discounted.amount},
                      {"other_shifts_cash_back", cashGivenBackHere}};
    return Json{{"summary", summary}, {"report", report}};
}

void OrderBook::moveOpenOrders(qint64 fromShiftId, qint64 toShiftId)
{
    for (Json& order : _orders) {
        if (isInShift(order, fromShiftId) && isOpen(order)) {
            order["shift_id"] = toShiftId;
        }
    }
}

qint64 OrderBook::voidOpenOrders(qint64 shiftId)
{
    qint64 voided = 0;
    for (Json& order : _orders) {
        if (isInShift(order, shiftId) && isOpen(order)) {
            order["payment_status"] = "voided";
            ++voided;
        }
    }
    return voided;
}

} // namespace dev_backend
