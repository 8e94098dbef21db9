/*
 * Reports which kinds of network link are up, on request and again when they differ from the last
 * known list. The first check starts the watching, through backend signals or through a timer, and
 * both lead to _publishIfChanged, which compares a fresh reading with _lastLinkTypes. A reading
 * prefers the backend and falls back to the network interfaces when the backend has no definite
 * answer. Until that first check no change event is sent.
 */
#include "host/plugins/connectivity_plugin.h"

#include "host/plugins/plugin_arguments.h"

#include "engine/messenger.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"

#include <QDebug>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>

static constexpr int interfacePollIntervalMs = 5000;
static const QString noLink = QStringLiteral("none");

ConnectivityPlugin::ConnectivityPlugin(Messenger& messenger, QObject* parent)
    : QObject(parent)
    , _messenger(messenger)
{
    messenger.setMethodCallHandler(PlatformChannels::connectivity, this, &ConnectivityPlugin::handleMethodCall);
}

// Loading the backend takes tens of milliseconds: it waits for the first
// check, so a screen that never asks (terminal pairing) is drawn without it.
void ConnectivityPlugin::_watchOnce()
{
    if (_isWatching) {
        return;
    }
    // Guards the setup below, which must happen just once: a second set of connections or a second
    // timer would run _publishIfChanged twice as often.
    _isWatching = true;
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        _information = QNetworkInformation::instance();
        connect(_information, &QNetworkInformation::reachabilityChanged, this, &ConnectivityPlugin::_publishIfChanged);
        connect(_information, &QNetworkInformation::transportMediumChanged, this,
                &ConnectivityPlugin::_publishIfChanged);
    } else {
        qDebug().noquote() << QStringLiteral(
            "ℹ️ [ConnectivityPlugin]: no network-information backend; following the interfaces");
        _pollTimer = new QTimer(this);
        _pollTimer->setInterval(interfacePollIntervalMs);
        connect(_pollTimer, &QTimer::timeout, this, &ConnectivityPlugin::_publishIfChanged);
        _pollTimer->start();
    }
    // The baseline is read last, when _information is already set, so it comes from the same
    // source as later readings. Left empty, it would make the first signal or timer tick publish a
    // list that had not changed.
    _lastLinkTypes = _linkTypes();
}

void ConnectivityPlugin::registerWithRegistrar(PluginRegistrar& registrar)
{
    new ConnectivityPlugin(registrar.messenger(), &registrar);
}

QCoro::Task<Json> ConnectivityPlugin::handleMethodCall(QString method, Json)
{
    if (method == QStringLiteral("check")) {
        _watchOnce();
        co_return PluginArguments::toJson(_linkTypes());
    }
    throw PluginArguments::unknownMethod(PlatformChannels::connectivity, method);
}

QStringList ConnectivityPlugin::_linkTypes() const
{
    // Empty means undecided, while a known disconnection is a non-empty list holding noLink, so it
    // is final and the interfaces are not asked.
    const QStringList fromBackend = _backendLinkTypes();
    return fromBackend.isEmpty() ? _interfaceLinkTypes() : fromBackend;
}

// Empty when the backend cannot tell, so the interfaces decide.
QStringList ConnectivityPlugin::_backendLinkTypes() const
{
    if (_information == nullptr) {
        return {};
    }
    switch (_information->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        return {};
    case QNetworkInformation::Reachability::Disconnected:
        return {noLink};
    // Any other reachability, even one limited to the local network, counts as a link, and the
    // medium then names it.
    default:
        break;
    }
    switch (_information->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return {QStringLiteral("ethernet")};
    case QNetworkInformation::TransportMedium::WiFi:
        return {QStringLiteral("wifi")};
    case QNetworkInformation::TransportMedium::Cellular:
        return {QStringLiteral("mobile")};
    case QNetworkInformation::TransportMedium::Bluetooth:
        return {QStringLiteral("bluetooth")};
    default:
        return {};
    }
}

QStringList ConnectivityPlugin::_interfaceLinkTypes()
{
    QStringList types;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning)) {
            continue;
        }
        QString type;
        switch (interface.type()) {
        case QNetworkInterface::Ethernet:
            type = QStringLiteral("ethernet");
            break;
        case QNetworkInterface::Wifi:
            type = QStringLiteral("wifi");
            break;
        default:
            type = QStringLiteral("other");
            break;
        }
        // One entry per type: two Ethernet cards and one Wi-Fi card give just "ethernet" and
        // "wifi".
        if (!types.contains(type)) {
            types.append(type);
        }
    }
    return types.isEmpty() ? QStringList{noLink} : types;
}

void ConnectivityPlugin::_publishIfChanged()
{
    const QStringList linkTypes = _linkTypes();
    if (linkTypes == _lastLinkTypes) {
        return;
    }
    // Stored before sending, so a listener that leads back here during delivery does not cause the
    // same event again.
    _lastLinkTypes = linkTypes;
    _messenger.sendEvent(PlatformChannels::connectivityChanges, PluginArguments::toJson(linkTypes));
}
