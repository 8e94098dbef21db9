/*
 * Answers a single question on the SQLite channel, the databases folder, as a JSON string, and
 * refuses other methods with not_implemented. The constructor installs the handler, and the
 * registrar owns the plug-in as its QObject parent.
 */
#include "host/plugins/sqlite_plugin.h"

#include "host/plugins/plugin_arguments.h"

#include "engine/messenger.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"

#include <QStandardPaths>

SqlitePlugin::SqlitePlugin(Messenger& messenger, QObject* parent)
    : QObject(parent)
{
    messenger.setMethodCallHandler(PlatformChannels::sqlite, this, &SqlitePlugin::handleMethodCall);
}

void SqlitePlugin::registerWithRegistrar(PluginRegistrar& registrar)
{
    new SqlitePlugin(registrar.messenger(), &registrar);
}

QCoro::Task<Json> SqlitePlugin::handleMethodCall(QString method, Json)
{
    if (method != QStringLiteral("getDatabasesPath")) {
        throw PluginArguments::unknownMethod(PlatformChannels::sqlite, method);
    }
    // Only the path is put together; the folder is not created here.
    co_return PluginArguments::toJson(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                      + QStringLiteral("/databases"));
}
