#pragma once

#include <QObject>
#include <QString>

class Messenger;

// One plug-in's access to the engine: the messenger it answers on. Plug-ins are
// created as children of their registrar, so they live as long as it does.
class PluginRegistrar : public QObject {
    Q_OBJECT

public:
    PluginRegistrar(Messenger& messenger, QString key, QObject* parent = nullptr);

    Messenger& messenger() const;
    const QString& key() const;

private:
    Messenger& _messenger;
    QString _key;
};
