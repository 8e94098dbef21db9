#pragma once

#include "core/models/cart_item.h"
#include "core/utils/json.h"

#include <QList>

#include <optional>

// The figures of an order as the terminal stores it.
struct OrderPrice {
    double subtotal = 0;
    double discount = 0; // coupon plus manual discount
    double tax = 0;
    double total = 0;
    double taxRate = 0; // percent, the rate the tax was worked out at
};

// How the order repository prices what it stores. This is not the cart's rule:
// request lines are added unrounded, a coupon without a type is a percentage,
// each discount is rounded on its own and their sum is capped at the subtotal,
// and the rate is the cached one of the tender. Every step rounds to the cent.
namespace OrderPricing {

// An order request: lines in CartItem::toJson form (`price` with options,
// `quantity` truncated, missing counts 1), its coupon and manual discount maps.
OrderPrice priceRequest(const Json& cart, const std::optional<Json>& coupon, const std::optional<Json>& manualDiscount,
                        double taxRatePercent);

// A stored order after a kitchen round: every line's total rounded on its own,
// and the stored discount kept rather than worked out again.
OrderPrice priceRound(const QList<CartItem>& lines, double storedDiscount, double taxRatePercent);

} // namespace OrderPricing
