#pragma once

#include <QString>

#include <optional>

// The status tests and numbers that an order summary and an order detail share.
// Texts are compared lower-cased; "contains" finds the word anywhere.
struct OrderStatus {
    QString statusName;
    QString paymentStatus;
    double total = 0;
    double refundedAmount = 0;

    bool isVoided() const;
    bool isRefunded() const;
    bool isPartiallyRefunded() const;
    bool isPaid() const;
    bool isCanceled() const;
    // Unpaid by payment status alone, once voided and refunded orders are out.
    bool isUnpaidByPaymentStatus() const;

    // The client key when there is a non-empty one, else "srv_<order id>".
    static QString uniqueKey(const std::optional<QString>& clientUuid, qint64 orderId);
    // "#<order id>" once the back end numbered the order, else
    // "#OFFLINE-<terminal>-<daily sequence>" (1 and 101 stand in for missing ones).
    static QString displayOrderNumber(qint64 orderId, std::optional<qint64> terminalId, std::optional<qint64> dailySeq);
};
