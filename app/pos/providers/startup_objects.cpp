/*
 * Hands the objects start-up has already made to the container as fixed values. The credential
 * store and PIN sealer providers throw when read unbound, so bindInto must run before anything
 * that reads them, directly or through another provider.
 */
#include "pos/providers/startup_objects.h"

#include "core/config/terminal_config_service.h"
#include "core/services/app_version_service.h"
#include "core/state/provider_container.h"
#include "core/storage/credential_store.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/storage_provider.h"

void StartupObjects::bindInto(ProviderContainer& container) const
{
    container.overrideWithValue(sharedPreferencesProvider, preferences);
    container.overrideWithValue(credentialStoreProvider, credentials);
    container.overrideWithValue(terminalConfigServiceProvider, terminalConfig);
    container.overrideWithValue(pinSealerProvider, pinSealer);
    container.overrideWithValue(appVersionServiceProvider, AppVersionService::instance());
}
