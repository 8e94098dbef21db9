#pragma once

#include "core/api/api_exception.h"

#include <QTimer>

#include <chrono>
#include <optional>

class QNetworkReply;

// The two time-outs of one request. The connect time-out runs until the request
// has been sent; from then on the receive time-out runs, restarted whenever part
// of the reply arrives. When one expires the reply is aborted and `expired`
// says which one it was.
class RequestDeadline {
public:
    RequestDeadline(QNetworkReply& reply, std::chrono::milliseconds connectTimeout,
                    std::chrono::milliseconds receiveTimeout);
    RequestDeadline(const RequestDeadline&) = delete;
    RequestDeadline& operator=(const RequestDeadline&) = delete;

    std::optional<HttpFailureKind> expired() const;

private:
    void _restartReceiveTimer();

    QTimer _timer;
    std::chrono::milliseconds _receiveTimeout;
    HttpFailureKind _phase = HttpFailureKind::connectTimeout;
    bool _hasExpired = false;
};
