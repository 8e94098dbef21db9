#include "pos/services/outbox_sync_service.h"

#include "core/api/api_client.h"
#include "core/constants/order_statuses.h"
#include "core/constants/outbox_statuses.h"
#include "core/models/order_summary.h"
#include "core/models/shift_summary.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "core/utils/off_loop.h"
#include "engine/while_alive.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_drain_plan.h"
#include "pos/services/outbox_log.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

namespace {

const QString source = QStringLiteral("OutboxSyncService");
const QString ordersPath = QStringLiteral("/orders");

Json recentOrdersQuery()
{
    return Json{{"limit", 50}, {"include_items", 1}};
}

Json unpaidOrdersQuery()
{
    return Json{{"status", PaymentStatuses::unpaid.toStdString()}, {"limit", 100}, {"include_items", 1}};
}

} // namespace

OutboxSyncService::OutboxSyncService(OutboxRepository& outbox, ApiClient& api, LocalOrderRepository& localOrders,
                                     LocalShiftRepository& localShifts, LocalCustomerRepository& localCustomers,
                                     const PinSealer& pinSealer, const Notifier<ConnectivityStatus>& connectivity,
                                     const Clock& clock, QObject* parent)
    : Notifier<OutboxSyncState>(OutboxSyncState{}, parent)
    , _outbox(outbox)
    , _api(api)
    , _localOrders(localOrders)
    , _localShifts(localShifts)
    , _connectivity(connectivity)
    , _clock(clock)
    , _holds(clock)
    , _sender(*this, outbox, api, localOrders, localShifts, localCustomers, pinSealer, _holds)
    , _heartbeat(clock.makeTimer(heartbeatInterval, TimerKind::repeating))
{
    connect(_heartbeat.get(), &ClockTimer::timeout, this, &OutboxSyncService::_onHeartbeat);
    runDetached(_init(), source);
}

OutboxSyncService::~OutboxSyncService()
{
    dispose();
}

void OutboxSyncService::dispose()
{
    _heartbeat->stop();
    disconnect(&_connectivity, nullptr, this, nullptr);
    _isDisposed = true;
}

QCoro::Task<> OutboxSyncService::_init()
{
    co_await _publishCounts();
    if (_isDisposed) {
        co_return;
    }
    if (!_isBusy && _isOnline() && state().pendingCount > 0) {
        OutboxLog::info(QStringLiteral("🚀"), QStringLiteral("Startup auto-sync triggered — syncing pending items."));
        _startPass();
    }
    connect(&_connectivity, &NotifierBase::changed, this, &OutboxSyncService::_onConnectivityChanged);
    _onConnectivityChanged();
    _heartbeat->start();
}

// Reaching or regaining the network always runs a pass, queue or no queue:
// the pass also brings the back end's orders.
void OutboxSyncService::_onConnectivityChanged()
{
    if (_isBusy || !_isOnline()) {
        return;
    }
    OutboxLog::info(QStringLiteral("🌐"), QStringLiteral("Network restored — initiating tiered outbox drain."));
    _startPass();
}

void OutboxSyncService::_onHeartbeat()
{
    if (!_isBusy) {
        runDetached(_heartbeatTick(), source);
    }
}

// The counts are read first, so rows queued since the last pass are seen.
QCoro::Task<> OutboxSyncService::_heartbeatTick()
{
    co_await _publishCounts();
    if (_isDisposed || _isBusy || !_isOnline() || state().pendingCount <= 0) {
        co_return;
    }
    OutboxLog::info(QStringLiteral("⏰"),
                    QStringLiteral("Outbox background heartbeat triggered — syncing pending items."));
    _startPass();
}

void OutboxSyncService::_startPass()
{
    runDetached(syncPendingOutbox(), source);
}

bool OutboxSyncService::_isOnline() const
{
    return _connectivity.state().isKnownOnline();
}

QCoro::Task<> OutboxSyncService::refreshCounts()
{
    try {
        co_await _publishCounts();
    } catch (const OwnerGone&) {
        // Destroyed meanwhile: there is no one left to publish to.
    }
}

QCoro::Task<> OutboxSyncService::_publishCounts()
{
    QString failure;
    try {
        const OutboxCounts counts = co_await whileAlive(this, _outbox.getCounts());
        OutboxSyncState next = state();
        next.pendingCount = counts.pending;
        next.deadLetterCount = counts.deadLetter;
        _publish(std::move(next));
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    OutboxLog::warning(QStringLiteral("Error updating outbox counts: %1").arg(failure));
}

QCoro::Task<> OutboxSyncService::syncPendingOutbox()
{
    if (_isBusy) {
        co_return;
    }
    // Set before the first wait, so a trigger in the same turn finds it set.
    _isBusy = true;
    OutboxSyncState syncing = state();
    syncing.isSyncing = true;
    syncing.lastError.reset();
    _publish(std::move(syncing));

    std::optional<QString> failure;
    try {
        co_await _drain();
    } catch (const OwnerGone&) {
        // Destroyed during the pass: what was not sent waits for the next one.
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        OutboxLog::warning(QStringLiteral("Outbox sync encountered unhandled error: %1").arg(*failure));
        OutboxSyncState failed = state();
        failed.isSyncing = false;
        failed.lastError = failure;
        _publish(std::move(failed));
    }
    _isBusy = false;
    co_await refreshCounts();
}

QCoro::Task<> OutboxSyncService::syncWhenOnline()
{
    if (_isOnline()) {
        co_await syncPendingOutbox();
    }
}

QCoro::Task<> OutboxSyncService::_drain()
{
    _recentOrders.reset();
    QList<OutboxItem> rows = co_await whileAlive(this, _outbox.getPendingItems());
    // The rows read are handed over whole: an epoch that shared them would
    // copy every payload the first time a tier takes its rows.
    QList<QList<OutboxItem>> epochs = OutboxDrainPlan::partitionIntoEpochs(std::exchange(rows, {}));
    for (qsizetype index = 0; index < epochs.size(); ++index) {
        const bool isLastEpoch = index == epochs.size() - 1;
        const std::optional<QString> closing = OutboxDrainPlan::closingRowOf(epochs[index]);
        co_await _drainEpoch(std::move(epochs[index]), isLastEpoch);
        if (isLastEpoch || !closing) {
            continue;
        }
        const bool isCloseDone = co_await _isSyncedOrGivenUp(*closing);
        if (!isCloseDone) {
            OutboxLog::info(
                QStringLiteral("⏸️"),
                QStringLiteral("%1 not yet synced — the shifts after it wait for the next pass.").arg(*closing));
            break;
        }
    }
    co_await _pullOrders();
    emit ordersRefreshRequested();
    OutboxSyncState done = state();
    done.isSyncing = false;
    done.lastSyncTime = _clock.now();
    done.lastError.reset();
    _publish(std::move(done));
}

// A shift's close goes only once the rest of its work has: a close sent ahead
// of a sale the retry gate held back leaves that sale to land in a shift
// already closed, its count over by the sale. Likewise its sales go only once
// its opening has.
QCoro::Task<> OutboxSyncService::_drainEpoch(QList<OutboxItem> epoch, bool isLastEpoch)
{
    const QSet<QString> workBeforeClosing = OutboxDrainPlan::workBeforeClosing(epoch);
    const std::optional<QString> opening = OutboxDrainPlan::openingRowOf(epoch);
    for (int tier = OutboxDrainPlan::firstTier; tier <= OutboxDrainPlan::lastTier; ++tier) {
        if (tier == OutboxDrainPlan::firstTier + 1 && opening) {
            co_await _holdBackBehindOpening(epoch, *opening);
        }
        if (tier == OutboxDrainPlan::lastTier && !workBeforeClosing.isEmpty()) {
            const bool isWorkWaiting = co_await _isAnyStillToBeSent(workBeforeClosing);
            if (isWorkWaiting) {
                OutboxLog::info(
                    QStringLiteral("⏸️"),
                    QStringLiteral("The closing shift's work is not all synced — its close waits for the next pass."));
                co_return;
            }
        }
        const bool endsSending = isLastEpoch && !OutboxDrainPlan::hasRowsAfterTier(epoch, tier);
        co_await _sendTier(tier, OutboxDrainPlan::takeTierRows(epoch, tier, _clock.now(), _holds.until()), endsSending);
    }
}

// A tier's rows are taken in one write that reads them as stored now: the ids
// earlier tiers wrote into their payloads go with them, and a row withdrawn or
// rewritten meanwhile is taken as it stands or not at all. What a pass took no
// one else rewrites or withdraws: a void of an order whose creation it holds is
// queued on its own.
//
// When the batch is the pass's last request before the pulls, the recent
// orders are asked for as soon as the back end has accepted it: the back end
// answers, and its answer is read, while the batch's answer is written here.
// Nothing is sent earlier than before, only sooner.
QCoro::Task<> OutboxSyncService::_sendTier(int tier, QList<OutboxItem> rows, bool endsSending)
{
    if (rows.isEmpty()) {
        co_return;
    }
    QList<OutboxItem> taken = co_await _sender.take(std::move(rows));
    if (tier == OutboxDrainPlan::newOrdersTier) {
        if (!taken.isEmpty()) {
            std::function<void()> pullRecentOrders;
            if (endsSending) {
                pullRecentOrders = [this] { _recentOrders.emplace(_fetchOrders(recentOrdersQuery())); };
            }
            co_await _sender.processBatchOrders(std::move(taken), std::move(pullRecentOrders));
        }
        co_return;
    }
    for (qsizetype index = 0; index < taken.size(); ++index) {
        const QString clientUuid = taken.at(index).clientUuid;
        co_await _sender.processSingleItem(taken.at(index));
        // The back end asked this row to wait: the rows behind it wait too.
        if (_holds.isHeld(clientUuid)) {
            co_await _sender.putBack(taken.mid(index + 1));
            co_return;
        }
    }
}

// An opening that failed, or that the retry gate or the back end held back,
// holds its shift's work (and all queued after it) for a later pass, as read
// again now that tier 1 has run.
QCoro::Task<> OutboxSyncService::_holdBackBehindOpening(QList<OutboxItem>& epoch, QString openingKey)
{
    const std::optional<OutboxItem> opening = co_await whileAlive(this, _outbox.getItem(openingKey));
    if (!opening) {
        co_return;
    }
    const std::optional<ShiftSummary> shift = co_await whileAlive(this, _localShifts.getShiftByUuid(openingKey));
    const qsizetype before = epoch.size();
    OutboxDrainPlan::holdBackBehindOpening(epoch, *opening, shift ? shift->localRowId : std::nullopt);
    if (epoch.size() < before) {
        OutboxLog::info(
            QStringLiteral("⏸️"),
            QStringLiteral("%1 not yet synced — its shift's work waits for the next pass.").arg(openingKey));
    }
}

// A close held back, deferred or failed still waits to be sent, and the next
// shift with it. A row no longer stored waits for nothing.
QCoro::Task<bool> OutboxSyncService::_isSyncedOrGivenUp(QString clientUuid)
{
    const std::optional<OutboxItem> row = co_await whileAlive(this, _outbox.getItem(clientUuid));
    co_return !row || row->status == OutboxStatuses::synced || row->status == OutboxStatuses::deadLetter;
}

// Work whose order, shift or customer will never reach the back end will
// never be sent either: it holds nothing back.
QCoro::Task<bool> OutboxSyncService::_isAnyStillToBeSent(QSet<QString> clientUuids)
{
    const QList<OutboxItem> waiting = co_await whileAlive(this, _outbox.getPendingItems());
    for (const OutboxItem& row : waiting) {
        if (clientUuids.contains(row.clientUuid)) {
            const bool canBeSent = co_await _sender.canStillBeSent(row);
            if (canBeSent) {
                co_return true;
            }
        }
    }
    co_return false;
}

// Pull failures are quiet: a failed first pull skips the second. The unpaid
// orders are asked for as soon as the recent ones are in, so the back end
// answers while the recent ones are written here.
QCoro::Task<> OutboxSyncService::_pullOrders()
{
    std::optional<QCoro::Task<QList<OrderSummary>>> recentOrders = std::exchange(_recentOrders, std::nullopt);
    if (!recentOrders) {
        recentOrders.emplace(_fetchOrders(recentOrdersQuery()));
    }
    QString failure;
    try {
        QList<OrderSummary> recent = co_await std::move(*recentOrders);
        QCoro::Task<QList<OrderSummary>> unpaidOrders = _fetchOrders(unpaidOrdersQuery());
        co_await _mergeOrders(std::move(recent));
        QList<OrderSummary> unpaid = co_await std::move(unpaidOrders);
        co_await _mergeOrders(std::move(unpaid));
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    OutboxLog::info(QStringLiteral("ℹ️"), QStringLiteral("order pull skipped: %1").arg(failure));
}

// The orders are read off the event loop: a page of orders with their lines
// takes milliseconds to read and to let go of.
QCoro::Task<QList<OrderSummary>> OutboxSyncService::_fetchOrders(Json query)
{
    Json reply = co_await whileAlive(this, _api.get(ordersPath, std::move(query)));
    auto read = [reply = std::move(reply)] {
        return JsonRead::readObjectList<OrderSummary>(JsonRead::unwrapData(reply), "orders", &OrderSummary::fromJson);
    };
    co_return co_await whileAlive(this, offLoop(std::move(read)));
}

QCoro::Task<> OutboxSyncService::_mergeOrders(QList<OrderSummary> orders)
{
    if (!orders.isEmpty()) {
        co_await whileAlive(this, _localOrders.upsertRemoteOrders(std::move(orders)));
    }
}

void OutboxSyncService::_publish(OutboxSyncState next)
{
    if (!_isDisposed) {
        setState(std::move(next));
    }
}
