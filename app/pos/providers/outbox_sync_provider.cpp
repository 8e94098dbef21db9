/*
 * Builds the outbox sync service from the repositories, API client and other parts the container
 * holds, and links it to the orders hub. Building it does not read the hub.
 */
#include "pos/providers/outbox_sync_provider.h"

#include "core/state/provider_container.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/outbox_drain_start.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/storage_provider.h"
#include "pos/services/outbox_sync_service.h"

const Provider<OutboxSyncService> outboxSyncServiceProvider{
    "outboxSyncServiceProvider", [](ProviderContainer& container) {
        auto service = std::make_unique<OutboxSyncService>(
            container.read(outboxRepositoryProvider), container.read(apiClientProvider),
            container.read(localOrderRepositoryProvider), container.read(localShiftRepositoryProvider),
            container.read(localCustomerRepositoryProvider), container.read(pinSealerProvider),
            container.read(connectivityStatusProvider), container.read(clockProvider));
        // Connected before the service is handed out, so a refresh it requests from then on is not
        // missed.
        followDrainWithOrdersHub(*service, container);
        return service;
    }};
