#pragma once

#include "core/constants/order_statuses.h"
#include "core/constants/tenders.h"
#include "core/models/order_item_detail.h"
#include "core/models/order_keys.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct OrderStatus;
struct RefundPricing;

// One order in full with its lines. Totals, status tests and customer texts are
// computed on every read from the lines, the totals rows and the blocks; a
// totals row or customer block holding a key of the wrong kind makes the getter
// that reads it throw the JSON type error.
struct OrderDetail {
    qint64 orderId = 0; // 0 until the back end numbers the order
    QString orderType = QStringLiteral("dinein");
    QString paymentStatus = PaymentStatuses::unpaid;
    QString paymentMethod = Tenders::cash;
    double total = 0;
    double amountPaid = 0;
    double balanceDue = 0;
    QDateTime createdAt; // local time
    std::optional<QString> cashierName;
    QString statusName = QStringLiteral("Received");
    std::optional<QString> fiscalInvoiceNo;
    QList<OrderItemDetail> cart;
    std::optional<Json> customer;       // first_name, last_name, name, telephone, table_number, ...
    std::optional<Json> coupon;         // code, type, discount
    std::optional<Json> manualDiscount; // discount_type, value_entered, amount, ...
    QList<Json> totals;                 // rows of title, code and value
    std::optional<QString> clientUuid;
    std::optional<qint64> dailySeq;
    std::optional<qint64> terminalId;

    // Accepts the order itself or a whole reply whose "data" map holds it.
    static OrderDetail fromJson(const Json& json);

    QString uniqueKey() const;
    OrderKeys keys() const;
    QString displayOrderNumber() const;

    bool isVoided() const;
    bool isPaid() const;
    bool isRefunded() const;
    bool isPartiallyRefunded() const;
    bool isUnpaid() const;
    bool isDineIn() const;
    bool hasRefund() const;

    double subtotal() const;
    double discountAmount() const;
    double taxAmount() const;
    std::optional<QString> taxTitle() const;
    double effectiveTaxRate() const;
    // What the refunded units give back, from the order's subtotal, discount, tax and total.
    RefundPricing refundPricing() const;
    // Line value (price × refunded quantity) of every unit refunded so far.
    double refundedValue() const;
    double refundedAmount() const;
    double netTotal() const;

    QString customerName() const;
    QString telephone() const;
    std::optional<QString> tableNumber() const;

    bool operator==(const OrderDetail&) const = default;

private:
    OrderStatus _status() const;
};
