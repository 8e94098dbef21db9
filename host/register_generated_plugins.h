#pragma once

class PluginRegistry;

// Registers the platform plug-ins with the registry, each under its own key, in
// a fixed order: connectivity, application information, error reporting,
// preferences, SQLite, URL opener, display wake-lock.
void RegisterGeneratedPlugins(PluginRegistry& registry);
