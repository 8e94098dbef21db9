#pragma once

#include <QStringList>

class PluginRegistry;

// Registers the platform plug-ins with the registry, each under its own key, in
// a fixed order: connectivity, application information, error reporting,
// preferences, SQLite, URL opener, display wake-lock. The keys in `leftOut`
// are skipped (a test registering its own stand-in for one).
void RegisterGeneratedPlugins(PluginRegistry& registry, const QStringList& leftOut = {});
