#pragma once

#include "core/models/connectivity_status.h"
#include "core/models/order_summary.h"
#include "core/state/notifier.h"
#include "core/utils/json.h"
#include "pos/repositories/outbox_item.h"
#include "pos/services/outbox_action_sender.h"
#include "pos/services/outbox_retry_holds.h"
#include "pos/services/outbox_sync_state.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class ApiClient;
class Clock;
class ClockTimer;
class LocalCustomerRepository;
class LocalOrderRepository;
class LocalShiftRepository;
class OutboxRepository;
class PinSealer;

// Drains the outbox to the back end: at start-up, whenever the network is
// (back) online, on a heartbeat while rows wait, and on request. A pass sends
// the queue epoch by epoch (one shift's work before the next shift's; a shift
// whose close has not gone leaves the later shifts for a later pass, and one
// whose opening has not gone keeps its own work back) and each epoch in five
// dependency tiers, holds back rows that failed recently, then
// pulls the back end's recent and unpaid orders into the local order table.
// A back end that answers 408 or 429 with "Retry-After" is not asked again
// for that row, nor for the rows behind it in its tier, until then (at most
// 15 minutes); without one, the row waits like any failed row.
//
// Passes never overlap: a trigger that finds one running does nothing. A pass
// never fails; request failures end in the rows' statuses, anything else in
// `lastError`. After dispose() the service publishes nothing more; a pass
// still running completes its requests.
class OutboxSyncService : public Notifier<OutboxSyncState> {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds heartbeatInterval{30};

    // Every collaborator must outlive the service. Start-up runs at once: the
    // counts, the start-up pass, the connectivity subscription, the heartbeat.
    OutboxSyncService(OutboxRepository& outbox, ApiClient& api, LocalOrderRepository& localOrders,
                      LocalShiftRepository& localShifts, LocalCustomerRepository& localCustomers,
                      const PinSealer& pinSealer, const Notifier<ConnectivityStatus>& connectivity, const Clock& clock,
                      QObject* parent = nullptr);
    ~OutboxSyncService() override;

    // One drain pass; completes when it has ended, or at once when a pass is
    // already running. Never fails.
    QCoro::Task<> syncPendingOutbox();
    // As syncPendingOutbox while the network is known to be up; nothing
    // otherwise.
    QCoro::Task<> syncWhenOnline();
    // Publishes the pending and dead-letter counts; a failure is only logged.
    QCoro::Task<> refreshCounts();
    void dispose();

signals:
    // A pass has pulled the back end's orders: the orders hub should reload
    // (debounced). Nobody waits for it.
    void ordersRefreshRequested();

private:
    QCoro::Task<> _init();
    // As refreshCounts, but OwnerGone reaches the caller.
    QCoro::Task<> _publishCounts();
    void _onConnectivityChanged();
    void _onHeartbeat();
    QCoro::Task<> _heartbeatTick();
    void _startPass();
    bool _isOnline() const;

    QCoro::Task<> _drain();
    QCoro::Task<> _drainEpoch(QList<OutboxItem> epoch, bool isLastEpoch);
    QCoro::Task<> _sendTier(int tier, QList<OutboxItem> rows, bool endsSending);
    // Whether the back end has the row, or it was given up ("dead_letter").
    QCoro::Task<bool> _isSyncedOrGivenUp(QString clientUuid);
    // Drops from `epoch` the work that must wait for its shift's opening, when
    // that opening is still to be sent.
    QCoro::Task<> _holdBackBehindOpening(QList<OutboxItem>& epoch, QString openingKey);
    // Whether any of these rows still waits to be sent ("pending" or "failed")
    // and still can be.
    QCoro::Task<bool> _isAnyStillToBeSent(QSet<QString> clientUuids);
    QCoro::Task<> _pullOrders();
    QCoro::Task<QList<OrderSummary>> _fetchOrders(Json query);
    QCoro::Task<> _mergeOrders(QList<OrderSummary> orders);

    void _publish(OutboxSyncState next);

    OutboxRepository& _outbox;
    ApiClient& _api;
    LocalOrderRepository& _localOrders;
    LocalShiftRepository& _localShifts;
    const Notifier<ConnectivityStatus>& _connectivity;
    const Clock& _clock;
    OutboxRetryHolds _holds; // before _sender, which records into it
    OutboxActionSender _sender;
    std::unique_ptr<ClockTimer> _heartbeat;
    bool _isBusy = false;
    bool _isDisposed = false;
    // The pull of recent orders, asked for while the pass's last answer is
    // still being written locally; empty until then.
    std::optional<QCoro::Task<QList<OrderSummary>>> _recentOrders;
};
