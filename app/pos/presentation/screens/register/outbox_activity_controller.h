#pragma once

#include "core/state/notifier.h"
#include "pos/repositories/outbox_item.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

class OutboxRepository;
class OutboxSyncService;

struct OutboxActivityState {
    QList<OutboxItem> items; // newest first
    bool isLoading = true;
};

// The outbox activity sheet's logic: the recent rows of the outbox, reloaded
// on demand, after "Sync All Now" and whenever a sync pass ends, and the drain
// of the queue on request. A failed load keeps the rows shown before.
class OutboxActivityController : public Notifier<OutboxActivityState> {
public:
    // Both must outlive the controller's commands. Starts the first load.
    OutboxActivityController(OutboxRepository& outbox, OutboxSyncService& sync, QObject* parent = nullptr);

    const OutboxSyncService& sync() const { return _sync; }
    // "<pending> pending • <dead letters> dead-letter"
    QString subtitle() const;
    bool isSyncing() const;
    bool canSyncNow() const;

    QCoro::Task<> loadItems();
    QCoro::Task<> syncAllNow();

private:
    void _followSync();

    OutboxRepository& _outbox;
    OutboxSyncService& _sync;
    bool _wasSyncing = false;
};
