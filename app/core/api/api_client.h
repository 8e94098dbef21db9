#pragma once

#include "core/api/api_headers.h"
#include "core/api/api_request.h"
#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The back-end HTTP client. Each operation yields the reply's body on a 2xx:
// an object or an array as JSON, null for an empty body, and a JSON string for a
// reply that is not JSON. Every failure is thrown as ApiException.
//
// Implementations only send; repositories take an ApiClient& so unit tests can
// hand them a fake that answers `send`.
class ApiClient {
public:
    virtual ~ApiClient() = default;

    QCoro::Task<Json> get(QString path, Json queryParameters = Json::object(), ApiHeaders headers = {});
    QCoro::Task<Json> post(QString path, std::optional<Json> data = std::nullopt, ApiHeaders headers = {});
    QCoro::Task<Json> put(QString path, Json data);
    // `delete` is a keyword.
    QCoro::Task<Json> del(QString path);

    virtual QCoro::Task<Json> send(ApiRequest request) = 0;
};
