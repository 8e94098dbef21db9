#pragma once

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <functional>

namespace dev_backend {

// Holds back the answer to one request until the test lets it go, so a test
// can answer an older request after a newer one. The answer itself is what
// the server would have sent when the request arrived.
class ReplyHold : public QObject {
    Q_OBJECT

public:
    // The request arrived and its answer waits.
    bool isHolding() const;
    // Sends the held answer; released before its request arrives, the hold
    // lets that request through unheld.
    void release();

signals:
    void requestHeld();

private:
    friend class BackendServer;

    // Whether the server must still hand this hold a request.
    bool isWaitingForRequest() const;
    void hold(QTcpSocket* socket, std::function<void()> send);

    QPointer<QTcpSocket> _socket;
    std::function<void()> _send;
    bool _hasRequest = false;
    bool _isReleased = false;
};

} // namespace dev_backend
