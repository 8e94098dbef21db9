#pragma once

#include "core/constants/order_statuses.h"
#include "core/constants/tenders.h"
#include "core/models/order_detail.h"
#include "core/models/order_item_detail.h"
#include "core/models/order_summary.h"
#include "core/models/refund_pricing.h"
#include "core/storage/db.h"

#include <QList>
#include <QString>

#include <optional>

// The fields LocalOrderModel::copyWith may replace; an empty one keeps the row's value.
struct LocalOrderChanges {
    std::optional<QString> itemsJson = std::nullopt;
    std::optional<QString> updatedAt = std::nullopt;
    std::optional<double> subtotal = std::nullopt;
    std::optional<double> taxAmount = std::nullopt;
    std::optional<double> discountAmount = std::nullopt;
    std::optional<double> totalAmount = std::nullopt;
    std::optional<QString> kitchenStatus = std::nullopt;
    std::optional<QString> syncStatus = std::nullopt;
};

// One row of `local_orders`: an order rung up here, or first seen in the back
// end's lists. It converts itself into the order records, so the orders hub,
// receipts and refunds can work from local data alone.
struct LocalOrderModel {
    QString clientUuid;
    std::optional<qint64> serverOrderId;
    qint64 dailySeq = 101;
    QString displayOrderId = QStringLiteral("#OFFLINE-101");
    QString orderType = QStringLiteral("dinein");
    QString orderStatus = OrderStatuses::open;
    QString paymentStatus = PaymentStatuses::unpaid;
    QString paymentMethod = Tenders::cash;
    std::optional<qint64> customerId; // negative while the customer exists only here
    std::optional<QString> customerClientUuid;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    double subtotal = 0;
    double taxAmount = 0;
    double discountAmount = 0;
    double totalAmount = 0;
    std::optional<double> amountTendered;
    std::optional<double> changeDue;
    QString itemsJson = QStringLiteral("[]");
    std::optional<QString> paymentsJson;
    QString kitchenStatus = KitchenStatuses::notSent;
    std::optional<QString> notes; // the table number
    QString createdAt;            // local ISO-8601 text
    QString updatedAt;
    QString syncStatus = OrderSyncStatuses::pending;
    // The order's shift, each kind on its own: the `local_shifts` row of this
    // terminal's shift that took the order, and the back end's id of its
    // shift. A row with neither was written before they were kept apart and
    // names its shift in `shiftId` by either kind, which writers still fill
    // as earlier builds read it (the back end's id, else the row key).
    std::optional<qint64> shiftId;
    std::optional<qint64> localShiftId;
    std::optional<qint64> serverShiftId;
    // The terminal the back end names for an order another terminal made:
    // such an order is in none of this terminal's shifts, unless one of them
    // took it here.
    std::optional<qint64> otherTerminalId;

    // Missing values take the defaults above; money is rounded to 2 decimals.
    // Fails when `client_uuid`, `created_at` or `updated_at` is not text.
    static LocalOrderModel fromMap(const SqlRow& row);
    // All 29 columns as held, absent values as NULL, nothing rounded.
    SqlRow toMap() const;
    LocalOrderModel copyWith(const LocalOrderChanges& changes) const;

    // The lines of toOrderDetail. Fails when `items_json` is not a JSON list.
    QList<OrderItemDetail> items() const;
    // What refunded units give back, from the row's subtotal, discount, tax and total.
    RefundPricing refundPricing() const;
    // What the refunded units of the lines gave back, at most the total; 0
    // when the lines cannot be read.
    double refundedAmount() const;
    // Voided, or canceled (a waste close): never paid, sent to the kitchen or
    // created again.
    bool isVoidedOrCanceled() const;
    // The back end numbered the order (an id of 1 or more).
    bool hasServerId() const;
    OrderSummary toOrderSummary() const;
    OrderDetail toOrderDetail() const;

    bool operator==(const LocalOrderModel&) const = default;
};
