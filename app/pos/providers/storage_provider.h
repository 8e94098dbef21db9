#pragma once

#include "core/storage/local_database_service.h"
#include "pos/providers/startup_bound_provider.h"

#include <QList>

class CredentialStore;
class PinSealer;

// The clean-up every open of the database runs, in this order: outbox work
// left "syncing" is offered again, old finished work is pruned, then server
// copies of orders made here are dropped.
QList<LocalDatabaseService::OpenStep> databaseOpenSteps();

// The platform's credential store, or the in-memory one where the platform has none.
extern const StartupBoundProvider<CredentialStore> credentialStoreProvider;
// Seals the PINs of stored payloads; its key comes from the credential store.
extern const StartupBoundProvider<PinSealer> pinSealerProvider;
// The one local database; the file opens at its first use, not when this is read.
extern const Provider<LocalDatabaseService> localDatabaseServiceProvider;
