#pragma once

#include "engine/json.h"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

class Messenger;
class PluginRegistrar;
class QNetworkInformation;
class QTimer;

// Network reachability: the current link types ("ethernet", "wifi", "mobile",
// "bluetooth", "other", or just "none") on request, and from the first request
// on every change of them on the changes channel. Uses the system's
// network-information backend; where none loads, it reads the interfaces' state
// every few seconds instead.
class ConnectivityPlugin : public QObject {
    Q_OBJECT

public:
    ConnectivityPlugin(Messenger& messenger, QObject* parent = nullptr);

    static void registerWithRegistrar(PluginRegistrar& registrar);

    QCoro::Task<Json> handleMethodCall(QString method, Json arguments);

private:
    // Starts following the backend or the interfaces, at the first request.
    void _watchOnce();
    QStringList _linkTypes() const;
    QStringList _backendLinkTypes() const;
    static QStringList _interfaceLinkTypes();
    void _publishIfChanged();

    Messenger& _messenger;
    QNetworkInformation* _information = nullptr;
    QTimer* _pollTimer = nullptr;
    bool _isWatching = false;
    QStringList _lastLinkTypes;
};
