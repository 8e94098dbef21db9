#pragma once

#include "host/build_info.h"

#include "engine/json.h"

#include <QObject>

#include <qcoro/qcorotask.h>

class Messenger;
class PluginRegistrar;

// Application information: name, package, version and build number of the
// program, as one map ("getAll").
class ApplicationInfoPlugin : public QObject {
    Q_OBJECT

public:
    ApplicationInfoPlugin(Messenger& messenger, BuildInfo build, QObject* parent = nullptr);

    static void registerWithRegistrar(PluginRegistrar& registrar);

    QCoro::Task<Json> handleMethodCall(QString method, Json arguments);

private:
    BuildInfo _build;
};
