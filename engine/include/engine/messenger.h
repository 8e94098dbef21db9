#pragma once

#include "engine/json.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// Named message channels between App and the host's plug-ins. A method channel
// has one handler that answers calls with a value or a ChannelError; an event
// channel carries a stream of values from a plug-in to whoever listens.
class Messenger : public QObject {
    Q_OBJECT

public:
    using MethodHandler = std::function<QCoro::Task<Json>(QString method, Json arguments)>;

    explicit Messenger(QObject* parent = nullptr);

    // The receiver answers every call on the channel until it is destroyed or
    // another handler takes the channel over.
    template <typename Receiver>
    void setMethodCallHandler(const QString& channel, Receiver* receiver,
                              QCoro::Task<Json> (Receiver::*member)(QString, Json))
    {
        _setHandler(channel, receiver, [receiver, member](QString method, Json arguments) {
            return (receiver->*member)(std::move(method), std::move(arguments));
        });
    }

    bool hasMethodCallHandler(const QString& channel) const;

    // Completes with the handler's reply. Throws MissingPluginError when nothing
    // answers the channel, also when the receiver is destroyed during the call
    // (its handler then ends with OwnerGone), and ChannelError for any failure
    // of the handler.
    QCoro::Task<Json> invokeMethod(QString channel, QString method, Json arguments = Json::object());

    // Delivers one value to the listeners of an event channel.
    void sendEvent(const QString& channel, const Json& event);

signals:
    void eventReceived(const QString& channel, const Json& event);

private:
    struct Handler {
        QPointer<QObject> receiver;
        MethodHandler call;
    };

    void _setHandler(const QString& channel, QObject* receiver, MethodHandler call);

    QHash<QString, Handler> _handlers;
};
