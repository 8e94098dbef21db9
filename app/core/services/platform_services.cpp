#include "core/services/platform_services.h"

#include "core/platform/application_info_client.h"
#include "core/platform/error_reporting_client.h"
#include "core/platform/wake_lock_client.h"
#include "core/services/app_version_service.h"
#include "core/services/kiosk_service.h"
#include "core/services/telemetry_service.h"

#include <memory>

void PlatformServices::attach(Messenger& messenger, PreferencesStore& preferences)
{
    // The clients live as long as the services they serve: the process.
    static const auto errorReporting = std::make_unique<ErrorReportingClient>(messenger);
    static const auto applicationInfo = std::make_unique<ApplicationInfoClient>(messenger);
    static const auto wakeLock = std::make_unique<WakeLockClient>(messenger);
    TelemetryService::instance().attach(*errorReporting);
    AppVersionService::instance().attach(*applicationInfo, preferences);
    KioskService::instance().attach(*wakeLock);
}
