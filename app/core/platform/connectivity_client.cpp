/*
 * Gives the host's link types in two ways: as the awaited reply to a "check" call, and as a signal
 * when a change event arrives. Both pass through linkTypesOf, so they share one format, but a bad
 * reply fails the caller's await while a change event that raises a Json::exception is logged and
 * dropped.
 */
#include "core/platform/connectivity_client.h"

#include "core/utils/json_read.h"

#include "engine/messenger.h"
#include "engine/platform_channels.h"

#include <QDebug>

// A list of texts; anything else is a fault of the host and fails the read.
static QStringList linkTypesOf(const Json& value)
{
    if (!value.is_array()) {
        JsonRead::throwTypeError(value, "array");
    }
    QStringList types;
    for (const Json& type : value) {
        types.append(JsonRead::toText(type));
    }
    return types;
}

ConnectivityClient::ConnectivityClient(Messenger& messenger, QObject* parent)
    : QObject(parent)
    , _messenger(messenger)
{
    connect(&messenger, &Messenger::eventReceived, this, &ConnectivityClient::_onEvent);
}

QCoro::Task<QStringList> ConnectivityClient::checkConnectivity()
{
    co_return linkTypesOf(co_await _messenger.invokeMethod(PlatformChannels::connectivity, QStringLiteral("check")));
}

void ConnectivityClient::_onEvent(const QString& channel, const Json& event)
{
    // eventReceived is not tied to one channel, so events of the others are passed over here.
    if (channel != PlatformChannels::connectivityChanges) {
        return;
    }
    // No caller awaits an event, so an exception from it would escape into the signal's dispatch.
    try {
        emit connectivityChanged(linkTypesOf(event));
    } catch (const Json::exception& error) {
        qWarning().noquote() << QStringLiteral("⚠️ [ConnectivityClient]: unreadable change: %1")
                                    .arg(QString::fromUtf8(error.what()));
    }
}
