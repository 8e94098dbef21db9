/*
 * Points the XDG data, config and cache homes into a temporary folder for the object's life, then
 * puts the old values back. The environment belongs to the whole process, so nested objects must
 * end in reverse order, and programs started meanwhile inherit these folders.
 */
#include "support/temp_app_folder.h"

#include <QStandardPaths>

namespace test {

static void setPath(const char* variable, const QString& path)
{
    qputenv(variable, path.toUtf8());
}

static void restore(const char* variable, const QByteArray& previous)
{
    // isEmpty() would also match a variable that was set to nothing, and unset it.
    if (previous.isNull()) {
        qunsetenv(variable);
    } else {
        qputenv(variable, previous);
    }
}

// An unset variable reads back as a null array, which restore() unsets again.
TempAppFolder::TempAppFolder()
    : _previousDataHome(qEnvironmentVariableIsSet("XDG_DATA_HOME") ? qgetenv("XDG_DATA_HOME") : QByteArray())
    , _previousConfigHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME") ? qgetenv("XDG_CONFIG_HOME") : QByteArray())
    , _previousCacheHome(qEnvironmentVariableIsSet("XDG_CACHE_HOME") ? qgetenv("XDG_CACHE_HOME") : QByteArray())
{
    setPath("XDG_DATA_HOME", _dir.path() + QStringLiteral("/data"));
    setPath("XDG_CONFIG_HOME", _dir.path() + QStringLiteral("/config"));
    setPath("XDG_CACHE_HOME", _dir.path() + QStringLiteral("/cache"));
}

TempAppFolder::~TempAppFolder()
{
    restore("XDG_DATA_HOME", _previousDataHome);
    restore("XDG_CONFIG_HOME", _previousConfigHome);
    restore("XDG_CACHE_HOME", _previousCacheHome);
}

QString TempAppFolder::path() const
{
    return _dir.path();
}

QString TempAppFolder::appDataPath() const
{
    // Looked up on each call, so it follows the data home set above and the application's current
    // names.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace test
