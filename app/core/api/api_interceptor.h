#pragma once

#include "core/api/api_headers.h"

#include <QUrl>

class TerminalConfigService;
struct ApiRequest;

// What every request becomes once the terminal's configuration is applied,
// read afresh for each request so that a new server, station or sign-in applies
// to the next one without rebuilding the client.
namespace ApiInterceptor {

struct PreparedRequest {
    QUrl url;
    ApiHeaders headers;
};

PreparedRequest prepare(const TerminalConfigService& config, const ApiRequest& request);

} // namespace ApiInterceptor
