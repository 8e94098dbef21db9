#include "core/services/platform_services.h"

#include "core/services/app_version_service.h"
#include "core/services/kiosk_service.h"
#include "core/services/telemetry_service.h"

PlatformServices::PlatformServices(Messenger& messenger, PreferencesStore& preferences)
    : _errorReporting(messenger)
    , _applicationInfo(messenger)
    , _wakeLock(messenger)
{
    TelemetryService::instance().attach(_errorReporting);
    AppVersionService::instance().attach(_applicationInfo, preferences);
    KioskService::instance().attach(_wakeLock);
}

// The telemetry service lets go of its client by itself once the client is gone.
PlatformServices::~PlatformServices()
{
    AppVersionService::instance().detach();
    KioskService::instance().detach();
}
