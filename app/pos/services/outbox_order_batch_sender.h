#pragma once

#include "core/api/api_exception.h"
#include "core/utils/json.h"
#include "pos/repositories/outbox_item.h"
#include "pos/repositories/stored_lines_read.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ApiClient;
class LocalOrderRepository;
class OutboxRowMarker;
class PinSealer;

// Sends the queue's new orders ("order_create") together in one
// `/orders/sync` batch and writes the back end's answer locally: each order's
// server id and line ids, and its row's status.
//
// Every order in a batch carries its own client key, so a 409 to a batch is
// read order by order: the orders the back end already holds are synced
// (their ids from the answer, else looked up in their shift's list), the others
// are sent again. A refused batch of two or more goes again order by order, so
// one refused order holds back no other. A row whose stored PIN cannot be
// opened is given up without being sent.
//
// Request failures end in the rows' statuses. Only a failing read or status
// write of the local tables reaches the caller, and OwnerGone when the owner
// is destroyed during a wait.
class OutboxOrderBatchSender {
public:
    // Every collaborator must outlive `owner`; the sender stops touching them
    // once `owner` is gone.
    OutboxOrderBatchSender(const QObject& owner, ApiClient& api, LocalOrderRepository& localOrders,
                           const PinSealer& pinSealer, OutboxRowMarker& marker);

    // Rows taken for sending, past the retry gate. `onAccepted`, when given, runs once
    // the back end has accepted the batch, before its answer is written
    // locally; not when the batch fails or goes row by row.
    QCoro::Task<> send(QList<OutboxItem> rows, std::function<void()> onAccepted = {});

private:
    QCoro::Task<> _sendBatch(QList<OutboxItem> rows, std::function<void()> onAccepted);
    // An order the reply names without a usable id is done when it is held
    // at the back end (its id is looked up later), else sent again.
    QCoro::Task<> _applyBatchReply(QList<OutboxItem> rows, Json reply, StoredLinesByKey linesRead,
                                   bool isHeldAtBackEnd);
    QCoro::Task<> _settleRepeatedBatch(QList<OutboxItem> batch, ApiException repeated,
                                       QCoro::Task<StoredLinesByKey> readingLines);
    QCoro::Task<> _settleUnlistedRepeat(QList<OutboxItem> batch);
    // Each row in a batch of its own, one after another.
    QCoro::Task<> _sendOneByOne(QList<OutboxItem> rows);
    QCoro::Task<> _failBatch(QList<OutboxItem> rows, QString message, std::optional<ApiException> error);

    QPointer<const QObject> _owner;
    ApiClient& _api;
    LocalOrderRepository& _localOrders;
    const PinSealer& _pinSealer;
    OutboxRowMarker& _marker;
};
