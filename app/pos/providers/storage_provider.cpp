/*
 * Defines the storage providers. The credential store and PIN sealer have no factory of their own
 * and throw until start-up binds them, while the database service is made by its provider, which
 * passes in the clean-up steps listed here.
 */
#include "pos/providers/storage_provider.h"

#include "core/state/provider_container.h"
#include "core/storage/credential_store.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/outbox_repository.h"

const StartupBoundProvider<CredentialStore> credentialStoreProvider{"credentialStoreProvider"};

const StartupBoundProvider<PinSealer> pinSealerProvider{"pinSealerProvider"};

QList<LocalDatabaseService::OpenStep> databaseOpenSteps()
{
    return {&OutboxRepository::requeueInterruptedRows, &OutboxRepository::pruneFinishedRows,
            &LocalOrderRepository::deleteServerTwins};
}

const Provider<LocalDatabaseService> localDatabaseServiceProvider{
    "localDatabaseServiceProvider",
    [](ProviderContainer&) { return std::make_unique<LocalDatabaseService>(databaseOpenSteps()); }};
