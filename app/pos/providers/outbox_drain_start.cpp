/*
 * Ties a signal of the sync service to a detached reload of the hub. The service is also the
 * connection's context, so the captured container must outlive it.
 */
#include "pos/providers/outbox_drain_start.h"

#include "core/state/provider_container.h"
#include "core/utils/detached_task.h"
#include "pos/providers/orders_notifier.h"
#include "pos/services/outbox_sync_service.h"

void followDrainWithOrdersHub(OutboxSyncService& service, ProviderContainer& container)
{
    QObject::connect(&service, &OutboxSyncService::ordersRefreshRequested, &service, [&container] {
        if (OrdersNotifier* hub = container.find(ordersProvider)) {
            runDetached(hub->refreshOrders(true), QStringLiteral("OutboxSyncService"));
        }
    });
}
