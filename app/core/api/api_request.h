#pragma once

#include "core/api/api_headers.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>

// One call to the back end as a caller states it, before the terminal's
// configuration is applied.
struct ApiRequest {
    QString method; // "GET", "POST", "PUT" or "DELETE"
    QString path;   // below the base URL, beginning with "/"
    Json queryParameters = Json::object();
    std::optional<Json> body; // sent as JSON when present
    ApiHeaders headers;
};
