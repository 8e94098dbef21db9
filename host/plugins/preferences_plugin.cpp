/*
 * Serves the preferences channel from an INI file held by QSettings. A set or remove changes the
 * settings object first and then goes through _write, which syncs it to disk, restores the
 * permissions and turns a failed status into a channel error. A getAll syncs as well, so it also
 * sees what another process wrote to the file.
 */
#include "host/plugins/preferences_plugin.h"

#include "host/plugins/plugin_arguments.h"

#include "engine/channel_error.h"
#include "engine/messenger.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

static constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates the file owner-only before the settings object first writes it: the
// settings writer keeps the permissions of the file it replaces.
static QString createdOwnerOnly(QString filePath)
{
    // QFile does not create missing folders, so they have to exist before the open.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QFile file(filePath);
    // NewOnly makes the open fail if the file appeared after the exists() check. A failure is only
    // logged, and construction goes on with the same path.
    if (!file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)) {
        qWarning().noquote()
            << QStringLiteral("⚠️ [PreferencesPlugin]: cannot create %1: %2").arg(filePath, file.errorString());
    }
    return filePath;
}

// _filePath is declared before _settings and so is initialised first: the file is created before
// the settings object is given its path.
PreferencesPlugin::PreferencesPlugin(Messenger& messenger, QString filePath, QObject* parent)
    : QObject(parent)
    , _filePath(createdOwnerOnly(std::move(filePath)))
    , _settings(_filePath, QSettings::IniFormat)
{
    // A file that already existed was left as it was by createdOwnerOnly, so its permissions are
    // narrowed here.
    _restrictPermissions();
    messenger.setMethodCallHandler(PlatformChannels::preferences, this, &PreferencesPlugin::handleMethodCall);
}

void PreferencesPlugin::registerWithRegistrar(PluginRegistrar& registrar)
{
    new PreferencesPlugin(registrar.messenger(), defaultFilePath(), &registrar);
}

QString PreferencesPlugin::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.ini");
}

QCoro::Task<Json> PreferencesPlugin::handleMethodCall(QString method, Json arguments)
{
    if (method == QStringLiteral("getAll")) {
        co_return _getAll();
    }
    if (method == QStringLiteral("set")) {
        _set(arguments);
    } else if (method == QStringLiteral("remove")) {
        _remove(arguments);
    } else {
        throw PluginArguments::unknownMethod(PlatformChannels::preferences, method);
    }
    co_return Json();
}

Json PreferencesPlugin::_getAll()
{
    _settings.sync();
    Json values = Json::object();
    const QStringList keys = _settings.allKeys();
    for (const QString& key : keys) {
        const std::string text = _settings.value(key).toString().toStdString();
        // With exceptions off, a bad text gives a discarded value, and one damaged entry does not
        // cost the caller the others. A stored "dark" with its quotes reads as a string; a bare
        // dark is skipped.
        Json value = Json::parse(text, nullptr, false);
        if (value.is_discarded()) {
            qWarning().noquote()
                << QStringLiteral("⚠️ [PreferencesPlugin]: skipping unreadable value of %1").arg(key);
            continue;
        }
        values[key.toStdString()] = std::move(value);
    }
    return values;
}

void PreferencesPlugin::_set(const Json& arguments)
{
    const QString key = PluginArguments::requireString(arguments, "key");
    if (key.isEmpty()) {
        throw ChannelError(QStringLiteral("invalid_arguments"), QStringLiteral("argument key must not be empty"));
    }
    // A null value is refused like a missing one, so set cannot be used to clear a key.
    const Json& value = PluginArguments::require(arguments, "value");
    _settings.setValue(key, QString::fromStdString(value.dump()));
    _write();
}

void PreferencesPlugin::_remove(const Json& arguments)
{
    _settings.remove(PluginArguments::requireString(arguments, "key"));
    _write();
}

void PreferencesPlugin::_write()
{
    // The sync may replace the file, so the permissions are set after it, and the status is read
    // once the write has been tried.
    _settings.sync();
    _restrictPermissions();
    if (_settings.status() != QSettings::NoError) {
        throw ChannelError(QStringLiteral("write_failed"),
                           QStringLiteral("preferences could not be written to %1").arg(_filePath));
    }
}

void PreferencesPlugin::_restrictPermissions()
{
    if (QFileInfo::exists(_filePath) && !QFile::setPermissions(_filePath, ownerOnly)) {
        qWarning().noquote() << QStringLiteral("⚠️ [PreferencesPlugin]: cannot make %1 owner-only").arg(_filePath);
    }
}
