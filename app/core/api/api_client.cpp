/*
 * Each verb packs its arguments into an ApiRequest and returns the task of the virtual `send`,
 * where the implementation takes over. The verbs are plain functions, not coroutines: `send` is
 * called as soon as the verb is, not when the caller awaits the result.
 */
#include "core/api/api_client.h"

QCoro::Task<Json> ApiClient::get(QString path, Json queryParameters, ApiHeaders headers)
{
    return send({.method = QStringLiteral("GET"),
                 .path = std::move(path),
                 .queryParameters = std::move(queryParameters),
                 .body = std::nullopt,
                 .headers = std::move(headers)});
}

QCoro::Task<Json> ApiClient::post(QString path, std::optional<Json> data, ApiHeaders headers)
{
    // No data leaves the body absent, which differs from a body holding JSON null; `put` can't
    // make that distinction.
    return send({.method = QStringLiteral("POST"),
                 .path = std::move(path),
                 .queryParameters = Json::object(),
                 .body = std::move(data),
                 .headers = std::move(headers)});
}

QCoro::Task<Json> ApiClient::put(QString path, Json data)
{
    return send({.method = QStringLiteral("PUT"),
                 .path = std::move(path),
                 .queryParameters = Json::object(),
                 .body = std::move(data),
                 .headers = {}});
}

QCoro::Task<Json> ApiClient::del(QString path)
{
    return send({.method = QStringLiteral("DELETE"),
                 .path = std::move(path),
                 .queryParameters = Json::object(),
                 .body = std::nullopt,
                 .headers = {}});
}
