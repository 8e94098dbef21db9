#pragma once

#include "pos/providers/startup_bound_provider.h"

class CredentialStore;
class LocalDatabaseService;
class PinSealer;

// The platform's credential store, or the in-memory one where the platform has none.
extern const StartupBoundProvider<CredentialStore> credentialStoreProvider;
// Seals the PINs of stored payloads; its key comes from the credential store.
extern const StartupBoundProvider<PinSealer> pinSealerProvider;
// The one local database; the file opens at its first use, not when this is read.
extern const Provider<LocalDatabaseService> localDatabaseServiceProvider;
