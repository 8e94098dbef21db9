/*
 * Gives each kind of queued request one fixed spelling. The words are stored with the rows, so
 * changing one here would leave rows already queued under the old word unmatched. Being inline,
 * each constant is a single object shared by every source that includes it.
 */
#pragma once

#include <QString>

// What a queued outbox row asks of the back end (`pos_outbox.action_type`).
namespace OutboxActions {

inline const QString orderCreate = QStringLiteral("order_create");
inline const QString orderCheckout = QStringLiteral("order_checkout");
inline const QString orderFire = QStringLiteral("order_fire");
inline const QString orderVoid = QStringLiteral("order_void");
inline const QString orderRefund = QStringLiteral("order_refund");
inline const QString shiftOpen = QStringLiteral("shift_open");
inline const QString shiftClose = QStringLiteral("shift_close");
inline const QString shiftCloseWaste = QStringLiteral("shift_close_waste");
inline const QString shiftHandover = QStringLiteral("shift_handover");
inline const QString cashDrop = QStringLiteral("cash_drop");
inline const QString khataSettle = QStringLiteral("khata_settle");
inline const QString customerCreate = QStringLiteral("customer_create");
inline const QString customerUpdate = QStringLiteral("customer_update");

} // namespace OutboxActions
