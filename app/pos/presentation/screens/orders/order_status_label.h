#pragma once

#include "pos/presentation/components/tone.h"

#include <QString>

// The status badge of an order, by the first test that holds: voided, fully
// refunded, partly refunded, paid, else unpaid. Cards and the detail panel
// show the same badge.
struct OrderStatusLabel {
    QString text;
    Tone tone = Tone::warning;

    bool operator==(const OrderStatusLabel&) const = default;

    template <typename Order> static OrderStatusLabel of(const Order& order)
    {
        if (order.isVoided()) {
            return {QStringLiteral("VOIDED"), Tone::neutral};
        }
        if (order.isRefunded()) {
            return {QStringLiteral("REFUNDED"), Tone::danger};
        }
        if (order.isPartiallyRefunded()) {
            return {QStringLiteral("PARTIAL REFUND"), Tone::warning};
        }
        if (order.isPaid()) {
            return {QStringLiteral("PAID"), Tone::success};
        }
        return {QStringLiteral("UNPAID"), Tone::warning};
    }
};
