#include "dev_backend/reply_hold.h"

#include <QTimer>

#include <utility>

namespace dev_backend {

bool ReplyHold::isHolding() const
{
    return _hasRequest && !_isReleased;
}

void ReplyHold::release()
{
    if (_isReleased) {
        return;
    }
    _isReleased = true;
    if (_hasRequest && _socket) {
        // From the event loop, as every answer is sent; a peer that gave up
        // meanwhile took the socket and the answer with it.
        QTimer::singleShot(0, _socket.data(), std::exchange(_send, {}));
    }
}

bool ReplyHold::isWaitingForRequest() const
{
    return !_hasRequest && !_isReleased;
}

void ReplyHold::hold(QTcpSocket* socket, std::function<void()> send)
{
    _hasRequest = true;
    _socket = socket;
    _send = std::move(send);
    emit requestHeld();
}

} // namespace dev_backend
