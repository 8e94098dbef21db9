#pragma once

#include "core/api/api_client.h"

#include <QNetworkAccessManager>

#include <chrono>
#include <memory>

class QNetworkReply;
class TerminalConfigService;

struct ApiClientTimeouts {
    std::chrono::milliseconds connect{5000};
    // The longest wait for the reply once the request is sent.
    std::chrono::milliseconds receive{10000};
};

// The ApiClient over QNetworkAccessManager: JSON over HTTP(S) to the terminal's
// current server, with the headers the terminal's configuration asks for.
class NetworkApiClient : public ApiClient {
public:
    // `config` must outlive the client.
    explicit NetworkApiClient(const TerminalConfigService& config, ApiClientTimeouts timeouts = {});
    // Requests still under way end as unanswered, at once: a reply the
    // network manager deletes unfinished would leave its caller waiting forever.
    ~NetworkApiClient() override;

    QCoro::Task<Json> send(ApiRequest request) override;

private:
    QCoro::Task<Json> _exchange(ApiRequest request);
    // The network manager, made at the first request: a screen that sends
    // none (the pairing screen until its button is pressed) never starts the
    // network stack.
    QNetworkAccessManager& _networkManager();

    const TerminalConfigService& _config;
    ApiClientTimeouts _timeouts;
    std::unique_ptr<QNetworkAccessManager> _network;
};
