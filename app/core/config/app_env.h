#pragma once

#include <QString>

// Build settings: fixed when the program is built (CMake cache variables KESTRO_*).
// The environment file loaded at start-up does not feed them.
namespace AppEnv {

QString environment();
// The back end's domain; every tenant host is a subdomain of it.
QString baseDomain();
QString apiBaseUrl();
// The tenant host of a terminal that has none stored.
QString defaultTenantHost();
// Empty turns error reporting off.
QString errorReportingAddress();
// Put between a PIN and the tenant id when hashing, exactly as the back end does.
QString pinHashPrefix();
// The print service's USB backend program, run directly to print to a "usb://" device.
QString cupsUsbBackend();

} // namespace AppEnv
