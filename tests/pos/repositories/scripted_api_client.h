#pragma once

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/api_request.h"

#include <QList>

#include <deque>
#include <variant>

namespace test {

// An ApiClient that answers from a script: each call takes the next queued
// reply or failure, and with nothing queued fails as a refused connection.
// Every request is kept.
class ScriptedApiClient : public ApiClient {
public:
    void reply(Json body);
    void fail(ApiException error);

    QCoro::Task<Json> send(ApiRequest request) override;

    const QList<ApiRequest>& requests() const;

private:
    std::deque<std::variant<Json, ApiException>> _script;
    QList<ApiRequest> _requests;
};

ApiException refusedConnection();
ApiException httpError(int status, const char* code = "REFUSED");

} // namespace test
