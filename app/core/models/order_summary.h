#pragma once

#include "core/constants/order_statuses.h"
#include "core/constants/tenders.h"
#include "core/models/order_item_detail.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct OrderStatus;

// One order in the orders hub's lists. Status tests and totals are computed on
// every read.
struct OrderSummary {
    qint64 orderId = 0; // 0 until the back end numbers the order
    double total = 0;
    double amountPaid = 0;
    double balanceDue = 0;
    QString customerName = QStringLiteral("Walk-In");
    QString telephone;
    std::optional<QString> tableNumber;
    QString orderType = QStringLiteral("dinein");
    QString paymentStatus = PaymentStatuses::unpaid;
    QString paymentMethod = Tenders::cash;
    QString statusName = QStringLiteral("Received");
    QDateTime createdAt; // local time
    QString elapsedTime;
    double refundedAmount = 0;
    double subtotal = 0;
    double taxAmount = 0;
    // What was taken off (coupon and manual together). The lists may leave it
    // out: it is then what the subtotal and tax come to beyond the total, and
    // nothing without a subtotal of the order's own.
    double discountAmount = 0;
    QList<OrderItemDetail> items;
    std::optional<QString> itemsJson;
    std::optional<bool> unpaidFlag; // the back end's explicit unpaid flag
    std::optional<QString> clientUuid;
    std::optional<qint64> dailySeq;
    std::optional<qint64> terminalId;
    // The back end's shift of the order, where its list names one.
    std::optional<qint64> shiftId;

    static OrderSummary fromJson(const Json& json);

    QString uniqueKey() const;
    QString displayOrderNumber() const;

    bool isVoided() const;
    bool isPaid() const;
    bool isRefunded() const;
    bool isPartiallyRefunded() const;
    bool isCanceled() const;
    bool isUnpaid() const;
    double netTotal() const;

    bool operator==(const OrderSummary&) const = default;

private:
    OrderStatus _status() const;
};
