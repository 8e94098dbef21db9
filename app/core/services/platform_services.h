#pragma once

#include "core/platform/application_info_client.h"
#include "core/platform/error_reporting_client.h"
#include "core/platform/wake_lock_client.h"

class Messenger;
class PreferencesStore;

// Connects the process-wide services (TelemetryService, AppVersionService,
// KioskService) to the platform for one start of App. Start-up makes it after
// the preferences have opened and before TelemetryService::init, and keeps it
// as long as both arguments live. Before it and after it each service behaves
// as on a platform without its facility, so nothing reaches a messenger or
// preferences that are gone (a process that starts App once per window, as
// the host's tests do, attaches each start's own).
class PlatformServices {
public:
    PlatformServices(Messenger& messenger, PreferencesStore& preferences);
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

private:
    ErrorReportingClient _errorReporting;
    ApplicationInfoClient _applicationInfo;
    WakeLockClient _wakeLock;
};
