/*
 * Keeps one plug-in's key and a messenger it only borrows, so messenger() needs that messenger
 * alive.
 */
#include "engine/plugin_registrar.h"

PluginRegistrar::PluginRegistrar(Messenger& messenger, QString key, QObject* parent)
    : QObject(parent)
    , _messenger(messenger)
    , _key(std::move(key))
{
}

Messenger& PluginRegistrar::messenger() const
{
    return _messenger;
}

const QString& PluginRegistrar::key() const
{
    return _key;
}
