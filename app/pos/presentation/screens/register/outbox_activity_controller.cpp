#include "pos/presentation/screens/register/outbox_activity_controller.h"

#include "core/utils/detached_task.h"
#include "engine/while_alive.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_sync_service.h"

#include <QDebug>

#include <exception>

namespace {

const QString source = QStringLiteral("OutboxActivitySheet");

} // namespace

OutboxActivityController::OutboxActivityController(OutboxRepository& outbox, OutboxSyncService& sync, QObject* parent)
    : Notifier<OutboxActivityState>(OutboxActivityState{}, parent)
    , _outbox(outbox)
    , _sync(sync)
    , _wasSyncing(sync.state().isSyncing)
{
    connect(&_sync, &NotifierBase::changed, this, &OutboxActivityController::_followSync);
    runDetached(loadItems(), source);
}

QString OutboxActivityController::subtitle() const
{
    return QStringLiteral("%1 pending • %2 dead-letter")
        .arg(_sync.state().pendingCount)
        .arg(_sync.state().deadLetterCount);
}

bool OutboxActivityController::isSyncing() const
{
    return _sync.state().isSyncing;
}

bool OutboxActivityController::canSyncNow() const
{
    return _sync.state().pendingCount >= 1 && !isSyncing();
}

QCoro::Task<> OutboxActivityController::loadItems()
{
    OutboxActivityState loading = state();
    loading.isLoading = true;
    setState(std::move(loading));
    OutboxRepository& outbox = _outbox;
    std::optional<QList<OutboxItem>> loaded;
    try {
        loaded = co_await whileAlive(this, outbox.getAllRecentItems());
    } catch (const std::exception& error) {
        // The rows shown before stay; the sheet reports nothing.
        qDebug().noquote()
            << QStringLiteral("[%1] Failed to load outbox rows: %2").arg(source, QString::fromUtf8(error.what()));
    }
    // The service counts the queue only when a pass ends: work queued since is
    // listed here, so its counts catch up for the subtitle, "Sync All Now" and
    // the top bar's badge to agree with the rows shown.
    OutboxSyncService& sync = _sync;
    co_await whileAlive(this, sync.refreshCounts());
    OutboxActivityState next = state();
    if (loaded) {
        next.items = std::move(*loaded);
    }
    next.isLoading = false;
    setState(std::move(next));
}

QCoro::Task<> OutboxActivityController::syncAllNow()
{
    co_await whileAlive(this, _sync.syncPendingOutbox());
    co_await loadItems();
}

void OutboxActivityController::_followSync()
{
    const bool isSyncingNow = _sync.state().isSyncing;
    const bool hasEnded = _wasSyncing && !isSyncingNow;
    _wasSyncing = isSyncingNow;
    // The subtitle and the button follow the service's state.
    emit changed();
    if (hasEnded) {
        runDetached(loadItems(), source);
    }
}
