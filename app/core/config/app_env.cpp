/*
 * Hands out the build's fixed settings as QString, decoding the AppEnvValues constants from UTF-8
 * on each call; nothing is cached or checked, so an empty setting reaches the caller as an empty
 * string.
 */
#include "core/config/app_env.h"

#include "core/config/app_env_values.h"

namespace AppEnv {

QString environment()
{
    return QString::fromUtf8(AppEnvValues::environment);
}

QString baseDomain()
{
    return QString::fromUtf8(AppEnvValues::baseDomain);
}

QString apiBaseUrl()
{
    return QString::fromUtf8(AppEnvValues::apiBaseUrl);
}

QString defaultTenantHost()
{
    return QString::fromUtf8(AppEnvValues::defaultTenantHost);
}

QString errorReportingAddress()
{
    return QString::fromUtf8(AppEnvValues::errorReportingAddress);
}

QString pinHashPrefix()
{
    return QString::fromUtf8(AppEnvValues::pinHashPrefix);
}

QString cupsUsbBackend()
{
    return QString::fromUtf8(AppEnvValues::cupsUsbBackend);
}

} // namespace AppEnv
