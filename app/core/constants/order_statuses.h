#pragma once

#include <QString>

// The words of an order's status columns, as stored and sent.

// `order_status`
namespace OrderStatuses {

inline const QString open = QStringLiteral("open");
inline const QString completed = QStringLiteral("completed");
inline const QString inKitchen = QStringLiteral("in_kitchen");
inline const QString canceled = QStringLiteral("canceled");
inline const QString voided = QStringLiteral("voided");

} // namespace OrderStatuses

// `payment_status`
namespace PaymentStatuses {

inline const QString paid = QStringLiteral("paid");
inline const QString unpaid = QStringLiteral("unpaid");
inline const QString voided = QStringLiteral("voided");
inline const QString refunded = QStringLiteral("refunded");
inline const QString partiallyRefunded = QStringLiteral("partially_refunded");

} // namespace PaymentStatuses

// `kitchen_status`
namespace KitchenStatuses {

inline const QString sent = QStringLiteral("sent");
inline const QString notSent = QStringLiteral("not_sent");

} // namespace KitchenStatuses

// `sync_status`: whether the back end holds the order as stored here.
namespace OrderSyncStatuses {

inline const QString pending = QStringLiteral("pending");
inline const QString synced = QStringLiteral("synced");

} // namespace OrderSyncStatuses
