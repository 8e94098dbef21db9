#pragma once

#include <QString>

// The channel names the host's plug-ins answer and App calls: one place, so both
// sides of every channel agree.
namespace PlatformChannels {

inline const QString connectivity = QStringLiteral("kestro/connectivity");
inline const QString connectivityChanges = QStringLiteral("kestro/connectivity/changes");
inline const QString applicationInfo = QStringLiteral("kestro/application_info");
inline const QString errorReporting = QStringLiteral("kestro/error_reporting");
inline const QString preferences = QStringLiteral("kestro/preferences");
inline const QString sqlite = QStringLiteral("kestro/sqlite");
inline const QString urlOpener = QStringLiteral("kestro/url_opener");
inline const QString wakeLock = QStringLiteral("kestro/wake_lock");

} // namespace PlatformChannels
