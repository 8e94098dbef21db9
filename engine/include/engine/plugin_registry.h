#pragma once

#include <QString>

class PluginRegistrar;

// Hands each plug-in the registrar through which it reaches the channels.
class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;

    // The registrar lives as long as the registry; the plug-in is its child.
    virtual PluginRegistrar* registrarForPlugin(const QString& key) = 0;
};
