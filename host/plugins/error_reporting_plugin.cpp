/*
 * Turns captured events into JSON reports and posts them without making the caller wait for the
 * network. _start stores the address and labels, _updateScope maintains the tags and user shared
 * by later reports, and _captureEvent has these merged into one event before _send posts it. A
 * non-empty _address marks the plug-in as started, and the other two requests are refused until
 * then. The caller gets the id before delivery is known; a failed delivery shows up only in the
 * log.
 */
#include "host/plugins/error_reporting_plugin.h"

#include "host/plugins/plugin_arguments.h"

#include "engine/channel_error.h"
#include "engine/messenger.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"

#include <QDateTime>
#include <QDebug>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QUuid>

static constexpr int sendTimeoutMs = 30000;

static bool isAllowedAddress(const QUrl& address)
{
    if (!address.isValid() || address.host().isEmpty()) {
        return false;
    }
    if (address.scheme() == QStringLiteral("https")) {
        return true;
    }
    // QHostAddress parses numeric addresses and does not resolve names, so localhost needs a test
    // of its own.
    const QString host = address.host();
    return address.scheme() == QStringLiteral("http")
        && (host == QStringLiteral("localhost") || QHostAddress(host).isLoopback());
}

static ChannelError invalidArgument(const QString& message)
{
    return ChannelError(QStringLiteral("invalid_arguments"), message);
}

ErrorReportingPlugin::ErrorReportingPlugin(Messenger& messenger, QObject* parent)
    : QObject(parent)
    , _network(new QNetworkAccessManager(this))
{
    messenger.setMethodCallHandler(PlatformChannels::errorReporting, this, &ErrorReportingPlugin::handleMethodCall);
}

void ErrorReportingPlugin::registerWithRegistrar(PluginRegistrar& registrar)
{
    new ErrorReportingPlugin(registrar.messenger(), &registrar);
}

QCoro::Task<Json> ErrorReportingPlugin::handleMethodCall(QString method, Json arguments)
{
    if (method == QStringLiteral("start")) {
        _start(arguments);
    } else if (method == QStringLiteral("updateScope")) {
        _requireStarted(method);
        _updateScope(arguments);
    } else if (method == QStringLiteral("captureEvent")) {
        _requireStarted(method);
        co_return PluginArguments::toJson(_captureEvent(arguments));
    } else {
        throw PluginArguments::unknownMethod(PlatformChannels::errorReporting, method);
    }
    // Reached by start and updateScope, which have nothing to report and answer null.
    co_return Json();
}

void ErrorReportingPlugin::_start(const Json& arguments)
{
    if (!_address.isEmpty()) {
        throw ChannelError(QStringLiteral("already_started"), QStringLiteral("error reporting is already started"));
    }
    const QUrl address(PluginArguments::requireString(arguments, "address"), QUrl::StrictMode);
    if (!isAllowedAddress(address)) {
        throw invalidArgument(QStringLiteral("the reporting address must be an https URL"));
    }
    // Assigned only after the check has passed, so a refused address leaves the plug-in unstarted
    // and start can be called again.
    _address = address;
    // Tracing and hang detection have no native counterpart here; only what
    // labels a report is kept.
    for (const char* key : {"environment", "release"}) {
        if (const auto value = arguments.find(key); value != arguments.end() && value->is_string()) {
            _reportLabels[key] = *value;
        }
    }
}

void ErrorReportingPlugin::_updateScope(const Json& arguments)
{
    if (!arguments.is_object()) {
        throw invalidArgument(QStringLiteral("a scope update is a map"));
    }
    if (const auto tags = arguments.find("set_tags"); tags != arguments.end()) {
        if (!tags->is_object()) {
            throw invalidArgument(QStringLiteral("set_tags must be a map"));
        }
        // Tags are added before any are removed, so a key named in both set_tags and remove_tags
        // ends up gone. Tags not mentioned keep their values.
        _tags.update(*tags);
    }
    if (const auto removed = arguments.find("remove_tags"); removed != arguments.end()) {
        if (!removed->is_array()) {
            throw invalidArgument(QStringLiteral("remove_tags must be a list"));
        }
        for (const Json& key : *removed) {
            if (key.is_string()) {
                _tags.erase(key.get<std::string>());
            }
        }
    }
    // A missing user key keeps the stored user, null clears it, and another value replaces it.
    if (const auto user = arguments.find("user"); user != arguments.end()) {
        _user = user->is_null() ? std::nullopt : std::optional<Json>(*user);
    }
}

QString ErrorReportingPlugin::_captureEvent(const Json& arguments)
{
    const Json& event = PluginArguments::require(arguments, "event");
    if (!event.is_object()) {
        throw invalidArgument(QStringLiteral("argument event must be a map"));
    }
    // The id is made here because it goes into the report, into a delivery warning and back to the
    // caller.
    const QString eventId = QUuid::createUuid().toString(QUuid::Id128);
    _send(_report(event, eventId), eventId);
    return eventId;
}

void ErrorReportingPlugin::_requireStarted(const QString& method) const
{
    if (_address.isEmpty()) {
        throw ChannelError(QStringLiteral("not_started"),
                           QStringLiteral("error reporting is not started (%1)").arg(method));
    }
}

// The event's own tags win over the scope's: a per-report tag overrides.
Json ErrorReportingPlugin::_report(Json event, const QString& eventId) const
{
    // Works on a copy, so one event's tags do not leak into the scope. With scope tags store=1 and
    // till=2, an event tag till=3 gives store=1 and till=3.
    Json tags = _tags;
    if (const auto own = event.find("tags"); own != event.end() && own->is_object()) {
        tags.update(*own);
    }
    Json report = std::move(event);
    report["event_id"] = eventId.toStdString();
    report["timestamp"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    // The labels replace an environment or release the event brought along, whereas below the
    // event's own user wins over the stored one.
    report.update(_reportLabels);
    report["tags"] = std::move(tags);
    if (_user && !report.contains("user")) {
        report["user"] = *_user;
    }
    // Sets os within the event's contexts, creating them if absent; other entries there stay.
    report["contexts"]["os"] = Json{
        {"name", QSysInfo::prettyProductName().toStdString()},
        {"kernel_version", QSysInfo::kernelVersion().toStdString()},
    };
    return report;
}

void ErrorReportingPlugin::_send(const Json& report, const QString& eventId)
{
    QNetworkRequest request(_address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(sendTimeoutMs);
    QNetworkReply* reply = _network->post(request, QByteArray::fromStdString(report.dump()));
    // The finished signal also fires after an error or a timeout, so the reply is freed either
    // way. With this as context, the handler no longer runs once the plug-in is destroyed.
    connect(reply, &QNetworkReply::finished, this, [reply, eventId] {
        if (reply->error() != QNetworkReply::NoError) {
            qWarning().noquote() << QStringLiteral("⚠️ [ErrorReportingPlugin]: report %1 not delivered: %2")
                                        .arg(eventId, reply->errorString());
        }
        reply->deleteLater();
    });
}
