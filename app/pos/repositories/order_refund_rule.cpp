/*
 * Applies refund items one after another to a decoded copy of the order's lines, so a later item
 * sees the units an earlier one took. Each item finds its line, raises `refunded_qty` and yields a
 * value before tax. RefundPricing then turns the summed value into money, and the updated lines
 * help decide the payment status. The order itself stays unchanged.
 */
#include "pos/repositories/order_refund_rule.h"

#include "core/constants/order_statuses.h"
#include "pos/repositories/local_order_model.h"
#include "pos/repositories/stored_order_lines.h"

#include <algorithm>

using StoredOrderLines::integerOf;
using StoredOrderLines::numberOf;

namespace {

// Goes below zero when `refunded_qty` exceeds the quantity, so callers test for more than 0 or
// clamp.
qint64 remainingOf(const Json& line)
{
    return integerOf(line, "quantity").value_or(1) - integerOf(line, "refunded_qty").value_or(0);
}

// The first key that yields an integer wins, even a 0, and later keys are not tried.
qint64 firstKeyOf(const Json& line, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        if (const auto value = integerOf(line, key)) {
            return *value;
        }
    }
    return 0;
}

// The line an item refunds: by the back end's line id, else by position, else
// by catalogue item. With `needsUnitsLeft` only lines with units left count.
std::optional<size_t> findLine(const Json& lines, const Json& item, bool needsUnitsLeft)
{
    const auto isCandidate = [&](size_t index) {
        return index < lines.size() && lines[index].is_object() && (!needsUnitsLeft || remainingOf(lines[index]) > 0);
    };
    const auto firstWhere = [&](qint64 wanted, std::initializer_list<const char*> keys) -> std::optional<size_t> {
        for (size_t index = 0; index < lines.size(); ++index) {
            if (isCandidate(index) && firstKeyOf(lines[index], keys) == wanted) {
                return index;
            }
        }
        return std::nullopt;
    };

    const qint64 orderMenuId = integerOf(item, "order_menu_id").value_or(0);
    if (orderMenuId >= 1) {
        if (const auto found = firstWhere(orderMenuId, {"order_menu_id", "menu_id", "id"})) {
            return found;
        }
    }
    const qint64 position = integerOf(item, "line_index").value_or(-1);
    if (position >= 0 && isCandidate(static_cast<size_t>(position))) {
        return static_cast<size_t>(position);
    }
    qint64 menuId = integerOf(item, "menu_id").value_or(0);
    if (menuId < 1) {
        menuId = orderMenuId;
    }
    return menuId > 0 ? firstWhere(menuId, {"menu_id", "id"}) : std::nullopt;
}

// Adds the item to its line and yields its value before tax.
double refundItem(Json& lines, const Json& item)
{
    const qint64 quantity = integerOf(item, "quantity").value_or(0);
    if (quantity < 1) {
        return 0;
    }
    const double unitPrice = numberOf(item, "unit_price").value_or(0);
    // Units left are demanded first, so of two lines with the same item the second is found once
    // the first is used up.
    if (const auto index = findLine(lines, item, true)) {
        Json& line = lines[*index];
        // With 3 units, 1 already refunded, at 4.00, a request for 5 takes 2 and yields 8.00; the
        // other 3 are dropped, not carried to another line.
        const qint64 taken = std::min(quantity, remainingOf(line));
        line["refunded_qty"] = integerOf(line, "refunded_qty").value_or(0) + taken;
        return static_cast<double>(taken) * numberOf(line, "price").value_or(unitPrice);
    }
    // A line that is already refunded in full gives nothing more back.
    if (findLine(lines, item, false)) {
        return 0;
    }
    return static_cast<double>(quantity) * unitPrice;
}

// Refunded in full once every unit is back, the refunded units give back the
// whole total, or the refund lists nothing.
QString statusAfter(const Json& lines, const Json& items, const RefundPricing& pricing)
{
    qint64 unitsLeft = 0;
    for (const Json& line : lines) {
        if (line.is_object()) {
            unitsLeft += std::max<qint64>(0, remainingOf(line));
        }
    }
    const bool isWhole =
        pricing.refunded(StoredOrderLines::refundedSum(lines)) >= pricing.total || unitsLeft == 0 || items.empty();
    return isWhole ? PaymentStatuses::refunded : PaymentStatuses::partiallyRefunded;
}

} // namespace

namespace OrderRefundRule {

RefundOutcome apply(const LocalOrderModel& order, const Json& items)
{
    RefundOutcome outcome;
    outcome.lines = StoredOrderLines::decode(order.itemsJson);
    // Read before the items raise `refunded_qty`; afterwards the sum would count this refund as
    // earlier value too.
    const double earlierValue = StoredOrderLines::refundedSum(outcome.lines);
    double addedValue = 0;
    if (items.is_array()) {
        for (const Json& item : items) {
            if (item.is_object()) {
                addedValue += refundItem(outcome.lines, item);
            }
        }
    }
    const RefundPricing pricing = order.refundPricing();
    outcome.amount = pricing.refund(earlierValue, addedValue);
    // Items that are not an array count as an empty list, which makes the status refunded.
    outcome.paymentStatus = statusAfter(outcome.lines, items.is_array() ? items : Json::array(), pricing);
    return outcome;
}

} // namespace OrderRefundRule
