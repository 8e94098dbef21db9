#pragma once

#include "pos/repositories/outbox_item.h"
#include "pos/services/outbox_order_batch_sender.h"
#include "pos/services/outbox_row_marker.h"
#include "pos/services/outbox_single_action_sender.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

class OutboxRetryHolds;

// Turns outbox rows into back-end requests and leaves each row with its next
// status: new orders together in one batch (OutboxOrderBatchSender), every
// other action to its own endpoint (OutboxSingleActionSender).
//
// Only a refusal, and work whose order's id never comes back, is ever given
// up (on its fifth attempt); no answer, a 5xx, 408 or 429, and a reply that
// cannot be used (a create without a usable id included) leave the row to be
// tried again. A "Retry-After" that comes with a 408 or 429 holds the row in
// `holds` until then.
//
// Request failures end in the rows' statuses. Only a failing read or status
// write of the local queue reaches the caller, and OwnerGone when the owner is
// destroyed during a wait.
class OutboxActionSender {
public:
    // Every collaborator must outlive `owner`; the sender stops touching them
    // once `owner` is gone.
    OutboxActionSender(const QObject& owner, OutboxRepository& outbox, ApiClient& api,
                       LocalOrderRepository& localOrders, LocalShiftRepository& localShifts,
                       LocalCustomerRepository& localCustomers, const PinSealer& pinSealer, OutboxRetryHolds& holds);

    // Takes for sending the rows that still wait, reading them as stored now
    // in the same write that marks them "syncing"; a row withdrawn, rewritten
    // or sent since it was read is then either taken as it stands or not at
    // all. Yields the rows taken, in order: only they may be sent.
    QCoro::Task<QList<OutboxItem>> take(QList<OutboxItem> rows);
    // Rows taken but not sent wait again, no retry counted.
    QCoro::Task<> putBack(QList<OutboxItem> rows);
    // "order_create" rows taken, already past the retry gate. `onAccepted`,
    // when given, runs once the back end has accepted the batch, before its
    // answer is written locally; not when the batch fails or goes row by row.
    QCoro::Task<> processBatchOrders(QList<OutboxItem> rows, std::function<void()> onAccepted = {});
    // One row of any other action type, taken.
    QCoro::Task<> processSingleItem(OutboxItem row);
    // Whether `row` may still reach the back end: not once the parent row its
    // id would come from was withdrawn or given up. Sends nothing.
    QCoro::Task<bool> canStillBeSent(OutboxItem row);

private:
    OutboxRowMarker _marker; // before the senders, which write through it
    OutboxOrderBatchSender _orders;
    OutboxSingleActionSender _actions;
};
