/*
 * Defines the providers for the services the rest of the register builds on. The three start-up
 * bound ones have a name but no factory, as start-up supplies their objects; the other two build
 * theirs through the container.
 */
#include "pos/providers/config_provider.h"

#include "core/api/network_api_client.h"
#include "core/config/terminal_config_service.h"
#include "core/services/app_version_service.h"
#include "core/state/provider_container.h"
#include "core/storage/preferences_store.h"
#include "core/utils/clock.h"

const StartupBoundProvider<PreferencesStore> sharedPreferencesProvider{"sharedPreferencesProvider"};

const StartupBoundProvider<TerminalConfigService> terminalConfigServiceProvider{"terminalConfigServiceProvider"};

const StartupBoundProvider<AppVersionService> appVersionServiceProvider{"appVersionServiceProvider"};

const Provider<ApiClient> apiClientProvider{"apiClientProvider", [](ProviderContainer& container) {
                                                // Reading the configuration through the container,
                                                // not from a global, gives a rebuilt client the
                                                // service bound there.
                                                return std::make_unique<NetworkApiClient>(
                                                    container.read(terminalConfigServiceProvider));
                                            }};

const Provider<Clock> clockProvider{"clockProvider",
                                    [](ProviderContainer&) { return std::make_unique<SystemClock>(); }};
