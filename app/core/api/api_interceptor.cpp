/*
 * Turns an ApiRequest into the URL and headers to send. `prepare` lays the request's headers over
 * the JSON defaults, then adds the terminal's identity and tokens, read from the configuration on
 * each call. The URL joins the configured server address, the request's path and its encoded
 * query. Nothing is kept between calls.
 */
#include "core/api/api_interceptor.h"

#include "core/api/api_request.h"
#include "core/config/terminal_config_service.h"

#include <QByteArray>

namespace {

const QString jsonMediaType = QStringLiteral("application/json");

QString queryValueText(const Json& value)
{
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    // A null parameter is still sent, as "key=" with nothing after it.
    if (value.is_null()) {
        return QString();
    }
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void appendQueryItem(QByteArray& query, const std::string& key, const Json& value)
{
    // The separator goes in before all items but the first.
    if (!query.isEmpty()) {
        query.append('&');
    }
    query.append(QUrl::toPercentEncoding(QString::fromStdString(key)));
    query.append('=');
    query.append(QUrl::toPercentEncoding(queryValueText(value)));
}

// Every key and value fully percent-encoded, so "+" and "&" in a value reach the
// server as themselves; a list repeats its key once per element.
QByteArray encodeQuery(const Json& parameters)
{
    QByteArray query;
    if (!parameters.is_object()) {
        return query;
    }
    for (const auto& [key, value] : parameters.items()) {
        // {"ids": [1, 2]} becomes "ids=1&ids=2"; an empty list adds nothing, so its key is not
        // sent at all.
        if (value.is_array()) {
            for (const Json& element : value) {
                appendQueryItem(query, key, element);
            }
        } else {
            appendQueryItem(query, key, value);
        }
    }
    return query;
}

QUrl buildUrl(const QString& baseUrl, const ApiRequest& request)
{
    QString base = baseUrl;
    // Avoids a double slash where the two meet: "/api/" and "/orders" join as "/api/orders". A
    // slash missing on both sides is not added.
    if (base.endsWith(QLatin1Char('/')) && request.path.startsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    QUrl url(base + request.path);
    const QByteArray query = encodeQuery(request.queryParameters);
    // Setting an empty query would replace one already written in the path, so it is left alone.
    if (!query.isEmpty()) {
        url.setQuery(QString::fromLatin1(query));
    }
    return url;
}

// Leaves the header as it was when the value is absent or empty, so no bare "Bearer " is sent.
void setWhenUsable(ApiHeaders& headers, const QString& name, const std::optional<QString>& value,
                   const QString& prefix = QString())
{
    if (value.has_value() && !value->isEmpty()) {
        headers.set(name, prefix + *value);
    }
}

} // namespace

namespace ApiInterceptor {

// Headers set after the merge win over the request's own. Those that depend on an optional value,
// such as the staff id or the bearer token, leave the request's header standing when the
// configuration has none.
PreparedRequest prepare(const TerminalConfigService& config, const ApiRequest& request)
{
    ApiHeaders headers{{QStringLiteral("Accept"), jsonMediaType}, {QStringLiteral("Content-Type"), jsonMediaType}};
    headers.merge(request.headers);

    // The request's Host comes first, then its X-Tenant-Host, then the configured tenant host. The
    // chosen one is written to both headers below, so they agree even if the request gave two
    // different hosts.
    const QString host = headers.value(QStringLiteral("Host"))
                             .value_or(headers.value(QStringLiteral("X-Tenant-Host")).value_or(config.tenantHost()));
    headers.set(QStringLiteral("Host"), host);
    if (const auto tenantId = config.tenantId()) {
        headers.set(QStringLiteral("X-Tenant-Id"), QString::number(*tenantId));
    }
    setWhenUsable(headers, QStringLiteral("X-Tenant-Subdomain"), config.tenantSubdomain());
    headers.set(QStringLiteral("X-Tenant-Host"), host);
    headers.set(QStringLiteral("X-Location-Id"), QString::number(config.locationId()));
    headers.set(QStringLiteral("X-Terminal-Id"), config.terminalId());
    // The back end knows this register by one platform name on every system.
    headers.set(QStringLiteral("X-Platform"), QStringLiteral("macOS"));
    if (const auto staffId = config.staffId()) {
        headers.set(QStringLiteral("X-Staff-Id"), QString::number(*staffId));
    }
    setWhenUsable(headers, QStringLiteral("X-Device-Token"), config.deviceToken());
    setWhenUsable(headers, QStringLiteral("Authorization"), config.effectiveBearerToken(), QStringLiteral("Bearer "));

    return {buildUrl(config.serverUrl(), request), std::move(headers)};
}

} // namespace ApiInterceptor
