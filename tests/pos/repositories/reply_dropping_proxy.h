#pragma once

#include <QObject>
#include <QTcpServer>

namespace test {

// A loopback relay in front of the back end that passes each request on and
// cuts the connection as soon as the answer starts: the back end did the work,
// the client never hears of it.
class ReplyDroppingProxy : public QObject {
public:
    explicit ReplyDroppingProxy(quint16 backendPort);

    quint16 port() const;

private:
    void _relay();

    QTcpServer _server;
    quint16 _backendPort;
};

} // namespace test
