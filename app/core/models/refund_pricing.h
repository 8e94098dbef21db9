#pragma once

// What refunded units give back: each rupee of their line value at what the
// customer paid for it, the order's discount taken off and its tax added.
// Amounts are rounded on the value of all the order's refunded units together,
// so the refunds of one order add up to exactly what it has refunded, and
// refunding every unit gives back what was paid for them all.
struct RefundPricing {
    double factor = 1; // (subtotal − discount + tax) / subtotal
    double total = 0;

    // `discount` is the coupon and manual discount together; a fee stays out.
    // Without a subtotal above 0 the factor is 1.
    static RefundPricing of(double subtotal, double discount, double tax, double total);

    // What an order has given back once its refunded units are worth `value`:
    // value × factor rounded to 2 decimals, within 0 and the total.
    double refunded(double value) const;
    // What units worth `added` give back after units worth `earlier`.
    double refund(double earlier, double added) const;
};
