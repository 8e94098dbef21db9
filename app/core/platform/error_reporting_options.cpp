/*
 * Turns the start options into the map that ErrorReportingClient::start sends; every field is
 * written, those still at their defaults included.
 */
#include "core/platform/error_reporting_options.h"

#include "core/utils/json_read.h"

Json ErrorReportingOptions::toJson() const
{
    return Json{
        {"address", address},
        {"environment", environment},
        {"release", release},
        {"traces_sample_rate", tracesSampleRate},
        {"enable_app_hang_tracking", isAppHangTrackingEnabled},
        {"app_hang_timeout_seconds", appHangTimeoutSeconds},
    };
}
