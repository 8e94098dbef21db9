#pragma once

#include "core/models/applied_coupon.h"
#include "core/models/applied_manual_discount.h"
#include "core/models/cart_item.h"
#include "core/models/order_keys.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>

// The money figures of a ticket, each rounded to the cent where the rule says.
struct CartTotals {
    double subtotal = 0;
    double couponDiscountAmount = 0;
    double manualDiscountAmount = 0;
    double totalDiscounts = 0;
    double taxableAmount = 0;
    double taxAmount = 0;
    double totalPayable = 0;
};

// The fields CartState::copyWith may replace: an empty one keeps the current
// value; a clear flag makes its field absent and wins over a value given for it.
struct CartStateChanges {
    std::optional<QList<CartItem>> items = std::nullopt;
    std::optional<QString> orderType = std::nullopt;
    std::optional<QString> tableNumber = std::nullopt;
    std::optional<Json> customer = std::nullopt;
    std::optional<AppliedCoupon> coupon = std::nullopt;
    std::optional<AppliedManualDiscount> manualDiscount = std::nullopt;
    std::optional<double> taxRate = std::nullopt;
    std::optional<bool> isTaxInclusive = std::nullopt;
    std::optional<bool> isFiscalSyncEnabled = std::nullopt;
    std::optional<bool> isTaxEnabled = std::nullopt;
    std::optional<double> cashTaxRate = std::nullopt;
    std::optional<double> cardTaxRate = std::nullopt;
    std::optional<double> posFeeAmount = std::nullopt;
    std::optional<QString> posFeeLabel = std::nullopt;
    std::optional<qint64> activeOrderId = std::nullopt;
    std::optional<QString> offlineClientUuid = std::nullopt;
    std::optional<bool> isRecalledOrder = std::nullopt;
    bool clearTableNumber = false;
    bool clearCustomer = false;
    bool clearCoupon = false;
    bool clearManualDiscount = false;
    bool clearActiveOrderId = false;
    bool clearOfflineClientUuid = false;
};

// The ticket being rung up. The cart holder publishes one immutable state and
// replaces it whole on every change; every money figure is derived from the
// lines, the discounts and the tax rate when it is read.
struct CartState {
    QList<CartItem> items; // in the order added
    QString orderType = QStringLiteral("counter");
    std::optional<QString> tableNumber;
    std::optional<Json> customer; // the attached customer's map
    std::optional<AppliedCoupon> coupon;
    std::optional<AppliedManualDiscount> manualDiscount;
    double taxRate = 0;          // percent, chosen by the cart holder for the tender
    bool isTaxInclusive = false; // no total reads it: tax is always added on top
    bool isFiscalSyncEnabled = false;
    bool isTaxEnabled = false;
    double cashTaxRate = 0;
    double cardTaxRate = 0;
    double posFeeAmount = 1.0; // no total includes the fee
    QString posFeeLabel = QStringLiteral("POS Service Fee");
    std::optional<qint64> activeOrderId; // the back-end order this ticket continues
    std::optional<QString> offlineClientUuid;
    bool isRecalledOrder = false;

    CartState copyWith(const CartStateChanges& changes) const;

    bool isEmpty() const;
    bool isNotEmpty() const;

    // Every money figure at once, for callers that show several.
    CartTotals totals() const;
    double subtotal() const;
    double couponDiscountAmount() const;
    double manualDiscountAmount() const;
    double totalDiscounts() const;
    double taxableAmount() const;
    double taxAmount() const;
    double totalPayable() const;
    qint64 totalItemsCount() const;

    QList<CartItem> unsentItems() const;
    qint64 unsentCount() const;
    bool hasUnsentItems() const;
    QList<CartItem> firedItems() const;
    bool hasFiredItems() const;
    // Unsent lines can go to the kitchen on a dine-in or a recalled ticket.
    bool canFireDrafts() const;
    // Fired lines under their kitchen round (from 1), rounds ascending, lines
    // in cart order.
    std::map<qint64, QList<CartItem>> firedRoundsGrouped() const;

    // The ticket continues `order`: the same back-end id, or the same client
    // key (an empty key names no order).
    bool holdsOrder(const OrderKeys& order) const;

    bool operator==(const CartState&) const = default;
};
