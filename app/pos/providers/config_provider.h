#pragma once

#include "pos/providers/startup_bound_provider.h"

class ApiClient;
class AppVersionService;
class Clock;
class PreferencesStore;
class TerminalConfigService;

// The preferences store opened by start-up.
extern const StartupBoundProvider<PreferencesStore> sharedPreferencesProvider;
// The one TerminalConfigService, built and cleaned by start-up before any request.
extern const StartupBoundProvider<TerminalConfigService> terminalConfigServiceProvider;
// The process-wide AppVersionService::instance(), which the container does not own.
extern const StartupBoundProvider<AppVersionService> appVersionServiceProvider;
// The one ApiClient. Invalidating it (after pairing or unpairing) rebuilds it, and
// everything that reads it, from the current TerminalConfigService.
extern const Provider<ApiClient> apiClientProvider;
// The time source of everything whose behaviour depends on the time.
extern const Provider<Clock> clockProvider;
