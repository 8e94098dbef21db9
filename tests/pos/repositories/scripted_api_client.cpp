/*
 * Plays back queued replies and failures in the order they were queued, one per send, and records
 * what was sent. Requests and prepared headers are appended together, so one index serves both
 * lists.
 */
#include "pos/repositories/scripted_api_client.h"

#include "core/api/api_interceptor.h"

namespace test {

ScriptedApiClient::ScriptedApiClient(const TerminalConfigService& config)
    : _config(config)
{
}

void ScriptedApiClient::reply(Json body)
{
    _script.emplace_back(std::move(body));
}

void ScriptedApiClient::fail(ApiException error)
{
    _script.emplace_back(std::move(error));
}

QCoro::Task<Json> ScriptedApiClient::send(ApiRequest request)
{
    // The headers must be prepared before the request is moved into the list. Recording comes
    // first, so a call that fails is still recorded.
    _sentHeaders.append(ApiInterceptor::prepare(_config, request).headers);
    _requests.append(std::move(request));
    if (_script.empty()) {
        throw refusedConnection();
    }
    auto next = std::move(_script.front());
    // Taken off before the throw, so a scripted failure is used up by one call.
    _script.pop_front();
    if (auto* error = std::get_if<ApiException>(&next)) {
        throw *error;
    }
    co_return std::get<Json>(std::move(next));
}

const QList<ApiRequest>& ScriptedApiClient::requests() const
{
    return _requests;
}

ApiHeaders ScriptedApiClient::sentHeaders(qsizetype index) const
{
    return _sentHeaders.at(index);
}

ApiException refusedConnection()
{
    return ApiException(QStringLiteral("CONNECTION_REFUSED"), QStringLiteral("Could not reach server."));
}

ApiException httpError(int status, const char* code)
{
    return ApiException(QString::fromLatin1(code), QStringLiteral("Refused by the back end."), status);
}

} // namespace test
