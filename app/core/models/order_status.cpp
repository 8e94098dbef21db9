/*
 * Works out an order's state from its status text, payment status and amounts. The tests build on
 * each other in a fixed precedence: voided beats refunded, and refunded beats both partially
 * refunded and paid. Cancellation stands apart and is not consulted by the other tests.
 */
#include "core/models/order_status.h"

#include "core/constants/order_statuses.h"
#include "core/constants/server_row_key.h"

bool OrderStatus::isVoided() const
{
    return statusName.toLower().contains(QLatin1String("void")) || paymentStatus.toLower() == PaymentStatuses::voided;
}

bool OrderStatus::isRefunded() const
{
    if (isVoided()) {
        return false;
    }
    if (paymentStatus.toLower() == PaymentStatuses::refunded) {
        return true;
    }
    // Without the check on the total, a free order would count as refunded, since 0 >= 0 holds.
    return total > 0 && refundedAmount >= total;
}

bool OrderStatus::isPartiallyRefunded() const
{
    if (isVoided() || isRefunded()) {
        return false;
    }
    // With 5 refunded of 20 this holds whatever the payment status, so an order marked paid is
    // then both paid and partially refunded.
    return paymentStatus.toLower() == PaymentStatuses::partiallyRefunded || refundedAmount > 0;
}

bool OrderStatus::isPaid() const
{
    if (isVoided() || isRefunded()) {
        return false;
    }
    return paymentStatus.toLower() == PaymentStatuses::paid;
}

bool OrderStatus::isCanceled() const
{
    return statusName.toLower().contains(QLatin1String("cancel"));
}

bool OrderStatus::isUnpaidByPaymentStatus() const
{
    if (isVoided() || isRefunded() || isPartiallyRefunded()) {
        return false;
    }
    return paymentStatus.toLower() == PaymentStatuses::unpaid;
}

QString OrderStatus::uniqueKey(const std::optional<QString>& clientUuid, qint64 orderId)
{
    if (clientUuid.has_value() && !clientUuid->isEmpty()) {
        return *clientUuid;
    }
    return ServerRowKey::of(orderId);
}

QString OrderStatus::displayOrderNumber(qint64 orderId, std::optional<qint64> terminalId,
                                        std::optional<qint64> dailySeq)
{
    if (orderId > 0) {
        return QStringLiteral("#") + QString::number(orderId);
    }
    return QStringLiteral("#OFFLINE-%1-%2").arg(terminalId.value_or(1)).arg(dailySeq.value_or(101));
}
