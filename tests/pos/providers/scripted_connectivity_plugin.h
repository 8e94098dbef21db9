#pragma once

#include "core/utils/json.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class Messenger;
class PluginRegistrar;

namespace test {

// The platform's reachability monitor as a test scripts it, answering the
// connectivity channel of `messenger`: checks give the link types it holds
// (or fail), and every change is reported on the changes channel.
class ScriptedConnectivityPlugin : public QObject {
    Q_OBJECT

public:
    ScriptedConnectivityPlugin(Messenger& messenger, QStringList linkTypes);

    // Registered in place of the host's connectivity plug-in, so that a program
    // run by a test never reads the machine's links; lives as long as the registrar.
    static ScriptedConnectivityPlugin* registerWithRegistrar(PluginRegistrar& registrar, QStringList linkTypes);

    QCoro::Task<Json> handleMethodCall(QString method, Json arguments);

    // Holds the link types and reports them as a change.
    void setLinkTypes(QStringList linkTypes);
    // Later checks fail with a platform error carrying `message`.
    void failChecks(QString message);
    // Checks wait until release() before they answer.
    void holdChecks();
    void release();

signals:
    void released();

private:
    Messenger& _messenger;
    QStringList _linkTypes;
    std::optional<QString> _failure;
    bool _isHeld = false;
};

} // namespace test
