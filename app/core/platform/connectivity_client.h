#pragma once

#include "core/utils/json.h"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

class Messenger;

// The platform's network-reachability monitor: the current link types (such as
// "wifi", "ethernet", "mobile", or "none") on request, and a signal for every
// change the host reports.
class ConnectivityClient : public QObject {
    Q_OBJECT

public:
    explicit ConnectivityClient(Messenger& messenger, QObject* parent = nullptr);

    QCoro::Task<QStringList> checkConnectivity();

signals:
    void connectivityChanged(const QStringList& linkTypes);

private:
    void _onEvent(const QString& channel, const Json& event);

    Messenger& _messenger;
};
