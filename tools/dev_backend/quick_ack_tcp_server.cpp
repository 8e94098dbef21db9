#include "dev_backend/quick_ack_tcp_server.h"

#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace dev_backend {

namespace {

// The kernel leaves quick-acknowledgement mode by itself, so it is asked for
// again whenever data has come in.
void acknowledgeAtOnce(const QTcpSocket& socket)
{
#ifdef Q_OS_LINUX
    const int on = 1;
    setsockopt(static_cast<int>(socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    Q_UNUSED(socket);
#endif
}

} // namespace

void QuickAckTcpServer::incomingConnection(qintptr socketDescriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    acknowledgeAtOnce(*socket);
    // Connected before the server's own reader, so it runs before each read.
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { acknowledgeAtOnce(*socket); });
    addPendingConnection(socket);
}

} // namespace dev_backend
