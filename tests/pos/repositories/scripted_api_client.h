#pragma once

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/api_headers.h"
#include "core/api/api_request.h"

#include <QList>

#include <deque>
#include <variant>

class TerminalConfigService;

namespace test {

// An ApiClient that answers from a script: each call takes the next queued
// reply or failure, and with nothing queued fails as a refused connection.
// Every request is kept, as its caller made it and with the headers the real
// interceptor gives it under `config`.
class ScriptedApiClient : public ApiClient {
public:
    // `config` must outlive the client.
    explicit ScriptedApiClient(const TerminalConfigService& config);

    void reply(Json body);
    void fail(ApiException error);

    QCoro::Task<Json> send(ApiRequest request) override;

    const QList<ApiRequest>& requests() const;
    // The headers request `index` went out with.
    ApiHeaders sentHeaders(qsizetype index) const;

private:
    const TerminalConfigService& _config;
    std::deque<std::variant<Json, ApiException>> _script;
    QList<ApiRequest> _requests;
    QList<ApiHeaders> _sentHeaders;
};

ApiException refusedConnection();
ApiException httpError(int status, const char* code = "REFUSED");

} // namespace test
