/*
 * Aborts a reply that takes too long and remembers which time-out ended it, using one single-shot
 * timer that first runs for the connect time and, after requestSent, is restarted for the receive
 * time.
 */
#include "core/api/request_deadline.h"

#include <QNetworkReply>

RequestDeadline::RequestDeadline(QNetworkReply& reply, std::chrono::milliseconds connectTimeout,
                                 std::chrono::milliseconds receiveTimeout)
    : _receiveTimeout(receiveTimeout)
{
    _timer.setSingleShot(true);
    QObject::connect(&_timer, &QTimer::timeout, &reply, [this, &reply] {
        // Set before abort, which emits finished at once and may resume the waiting caller, who
        // then asks expired.
        _hasExpired = true;
        reply.abort();
    });
    QObject::connect(&reply, &QNetworkReply::requestSent, &_timer, [this] {
        _phase = HttpFailureKind::receiveTimeout;
        _restartReceiveTimer();
    });
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &_timer, [this] { _restartReceiveTimer(); });
    QObject::connect(&reply, &QNetworkReply::downloadProgress, &_timer, [this] { _restartReceiveTimer(); });
    _timer.start(connectTimeout);
}

std::optional<HttpFailureKind> RequestDeadline::expired() const
{
    if (!_hasExpired) {
        return std::nullopt;
    }
    return _phase;
}

void RequestDeadline::_restartReceiveTimer()
{
    // Data can only arrive once the request is out; before that the connect
    // time-out keeps running.
    if (_phase == HttpFailureKind::receiveTimeout) {
        _timer.start(_receiveTimeout);
    }
}
