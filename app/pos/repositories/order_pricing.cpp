/*
 * Turns cart lines and discounts into an OrderPrice, in double amounts rounded to the cent. A
 * request's subtotal comes first, since the coupon is measured against it and the manual discount
 * against what the coupon leaves. A kitchen round skips both and takes the stored discount. Either
 * way `withTax` finishes the figures.
 */
#include "pos/repositories/order_pricing.h"

#include "core/utils/json_read.h"
#include "core/utils/money.h"

#include <algorithm>

using namespace JsonRead;

namespace {

bool isPercentage(const QString& type)
{
    return type == QLatin1String("percentage") || type == QLatin1String("P");
}

double requestSubtotal(const Json& cart)
{
    // A cart that is not an array throws, where an empty one prices at 0.
    if (!cart.is_array()) {
        throwTypeError(cart, "array");
    }
    double sum = 0;
    for (const Json& line : cart) {
        sum += readDouble(line, "price") * static_cast<double>(readWholeNumber(line, "quantity", 1));
    }
    return money::round2(sum);
}

double couponDiscount(const std::optional<Json>& coupon, double subtotal)
{
    if (!coupon || coupon->is_null()) {
        return 0;
    }
    const QString type = readString(*coupon, "type", QStringLiteral("P"));
    const double value = readDouble(*coupon, {"discount", "value"});
    // On a subtotal of 25.50, 10 percent gives 2.55, and a fixed coupon of 30 gives 25.50.
    const double discount = isPercentage(type) ? money::round2(value * subtotal / 100) : std::min(value, subtotal);
    return money::round2(discount);
}

double manualDiscountAmount(const std::optional<Json>& manualDiscount, double subtotal, double coupon)
{
    if (!manualDiscount || manualDiscount->is_null()) {
        return 0;
    }
    const QString type = readString(*manualDiscount, {"discount_type", "type"}, QStringLiteral("percentage"));
    const double value = readDouble(*manualDiscount, {"value_entered", "value"});
    const double room = std::max(0.0, subtotal - coupon);
    // The percentage is of the full subtotal: on 100 with a coupon of 95, 10 percent comes to 10
    // and is cut to the 5 left.
    const double discount = isPercentage(type) ? money::round2(value * subtotal / 100) : value;
    return money::round2(std::min(discount, room));
}

// From the discounted subtotal on, both rules are the same.
OrderPrice withTax(double subtotal, double discount, double taxRatePercent)
{
    OrderPrice price;
    price.subtotal = subtotal;
    price.discount = discount;
    price.taxRate = taxRatePercent;
    // 100 less 10 at 8 percent: taxable 90, tax 7.20, total 97.20. A stored discount above a
    // round's subtotal leaves 0 to tax, while `discount` keeps its full figure.
    const double taxable = money::round2(std::max(0.0, subtotal - discount));
    price.tax = taxRatePercent > 0 ? money::round2(taxable * taxRatePercent / 100) : 0;
    price.total = money::round2(taxable + price.tax);
    return price;
}

} // namespace

namespace OrderPricing {

OrderPrice priceRequest(const Json& cart, const std::optional<Json>& coupon, const std::optional<Json>& manualDiscount,
                        double taxRatePercent)
{
    const double subtotal = requestSubtotal(cart);
    const double fromCoupon = couponDiscount(coupon, subtotal);
    const double manual = manualDiscountAmount(manualDiscount, subtotal, fromCoupon);
    const double discount = money::round2(std::min(fromCoupon + manual, subtotal));
    return withTax(subtotal, discount, taxRatePercent);
}

OrderPrice priceRound(const QList<CartItem>& lines, double storedDiscount, double taxRatePercent)
{
    double sum = 0;
    for (const CartItem& line : lines) {
        sum += line.totalPrice();
    }
    return withTax(money::round2(sum), money::round2(storedDiscount), taxRatePercent);
}

} // namespace OrderPricing
