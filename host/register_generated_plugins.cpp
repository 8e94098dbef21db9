/*
 * Walks a constant table of keys and registration functions, and calls each function with the
 * registrar that the registry gives for its key, unless the caller left that key out.
 */
#include "host/register_generated_plugins.h"

#include "host/plugins/application_info_plugin.h"
#include "host/plugins/connectivity_plugin.h"
#include "host/plugins/error_reporting_plugin.h"
#include "host/plugins/preferences_plugin.h"
#include "host/plugins/sqlite_plugin.h"
#include "host/plugins/url_opener_plugin.h"
#include "host/plugins/wake_lock_plugin.h"

#include "engine/plugin_registry.h"

#include <QString>

namespace {

struct GeneratedPlugin {
    const char* key;
    void (*registerWithRegistrar)(PluginRegistrar& registrar);
};

// The order of the rows is the order of registration. Each key must stay spelled as callers write
// it in leftOut, since the comparison is case-sensitive and an unmatched name there is silently
// ignored.
constexpr GeneratedPlugin generatedPlugins[] = {
    {"ConnectivityPlugin", &ConnectivityPlugin::registerWithRegistrar},
    {"ApplicationInfoPlugin", &ApplicationInfoPlugin::registerWithRegistrar},
    {"ErrorReportingPlugin", &ErrorReportingPlugin::registerWithRegistrar},
    {"PreferencesPlugin", &PreferencesPlugin::registerWithRegistrar},
    {"SqlitePlugin", &SqlitePlugin::registerWithRegistrar},
    {"UrlOpenerPlugin", &UrlOpenerPlugin::registerWithRegistrar},
    {"WakeLockPlugin", &WakeLockPlugin::registerWithRegistrar},
};

} // namespace

void RegisterGeneratedPlugins(PluginRegistry& registry, const QStringList& leftOut)
{
    for (const GeneratedPlugin& plugin : generatedPlugins) {
        const QString key = QString::fromLatin1(plugin.key);
        // The check comes first, so no registrar is requested for a skipped plug-in.
        if (!leftOut.contains(key)) {
            plugin.registerWithRegistrar(*registry.registrarForPlugin(key));
        }
    }
}
