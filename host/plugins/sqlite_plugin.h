#pragma once

#include "engine/json.h"

#include <QObject>

#include <qcoro/qcorotask.h>

class Messenger;
class PluginRegistrar;

// The SQLite channel. App opens its database through its own binding and sends
// nothing here; the channel only tells where databases live ("getDatabasesPath").
class SqlitePlugin : public QObject {
    Q_OBJECT

public:
    explicit SqlitePlugin(Messenger& messenger, QObject* parent = nullptr);

    static void registerWithRegistrar(PluginRegistrar& registrar);

    QCoro::Task<Json> handleMethodCall(QString method, Json arguments);
};
