#pragma once

#include "engine/json.h"

#include <QObject>

#include <qcoro/qcorotask.h>

class Messenger;
class PluginRegistrar;

// Opens a link in the desktop's browser ("openUrl" with "url", answering whether
// the desktop took it). Only https links are opened: anything else is refused
// with "link is not https", so no file, script or custom-scheme handler can be
// started through this channel.
class UrlOpenerPlugin : public QObject {
    Q_OBJECT

public:
    explicit UrlOpenerPlugin(Messenger& messenger, QObject* parent = nullptr);

    static void registerWithRegistrar(PluginRegistrar& registrar);

    QCoro::Task<Json> handleMethodCall(QString method, Json arguments);
};
