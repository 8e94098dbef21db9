#include "core/models/refund_pricing.h"

#include "core/utils/money.h"

#include <algorithm>

RefundPricing RefundPricing::of(double subtotal, double discount, double tax, double total)
{
    const double factor = subtotal > 0 ? (subtotal - discount + tax) / subtotal : 1;
    return RefundPricing{.factor = factor, .total = total};
}

double RefundPricing::refunded(double value) const
{
    if (value <= 0 || total <= 0) {
        return 0;
    }
    return std::clamp(money::round2(value * factor), 0.0, total);
}

double RefundPricing::refund(double earlier, double added) const
{
    // Both ends are whole paisa, so their difference is too once the
    // floating-point dust is rounded off.
    return money::round2(std::max(0.0, refunded(earlier + added) - refunded(earlier)));
}
