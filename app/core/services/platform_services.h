#pragma once

class Messenger;
class PreferencesStore;

// Connects the process-wide services (TelemetryService, AppVersionService,
// KioskService) to the platform. Start-up calls it once, after the preferences
// have opened and before TelemetryService::init; both arguments live as long as
// the process. Until then each service behaves as on a platform without its facility.
namespace PlatformServices {

void attach(Messenger& messenger, PreferencesStore& preferences);

} // namespace PlatformServices
