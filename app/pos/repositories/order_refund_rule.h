#pragma once

#include "core/utils/json.h"

#include <QString>

struct LocalOrderModel;

// What a refund does to a stored order, worked out before anything is written.
struct RefundOutcome {
    Json lines = Json::array(); // the stored lines with their new `refunded_qty`
    double amount = 0;          // what was paid for the units: discount off, tax on
    QString paymentStatus;      // "refunded" or "partially_refunded"
};

// How a refund is applied to the lines of a stored order. No unit is refunded
// twice: an item takes at most what its line has left, an item whose line has
// nothing left gives nothing back, and the amount never exceeds what the order
// has not yet given back. An item that matches no line still gives back its
// quantity at its own unit price. The money is the order's RefundPricing, so
// the refunds of one order add up to what it shows as refunded.
namespace OrderRefundRule {

// `items` are the refund's maps (`order_menu_id`, `menu_id`, `line_index`,
// `quantity`, `unit_price`). Fails when the stored lines do not decode.
RefundOutcome apply(const LocalOrderModel& order, const Json& items);

} // namespace OrderRefundRule
