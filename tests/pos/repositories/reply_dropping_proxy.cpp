/*
 * Relays bytes from loopback clients to the back end and drops both connections once the back
 * end's first bytes arrive. A client socket and its back end socket form a pair, tied by their
 * signal handlers.
 */
#include "pos/repositories/reply_dropping_proxy.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <stdexcept>

namespace test {

ReplyDroppingProxy::ReplyDroppingProxy(quint16 backendPort)
    : _backendPort(backendPort)
{
    // Without a port number the system picks a free one, which port() then reports.
    if (!_server.listen(QHostAddress::LocalHost)) {
        throw std::runtime_error("the proxy could not listen on 127.0.0.1");
    }
    connect(&_server, &QTcpServer::newConnection, this, &ReplyDroppingProxy::_relay);
}

quint16 ReplyDroppingProxy::port() const
{
    return _server.serverPort();
}

void ReplyDroppingProxy::_relay()
{
    while (QTcpSocket* client = _server.nextPendingConnection()) {
        client->setParent(this);
        // As a child of the client, this socket goes when the client is deleted.
        auto* backend = new QTcpSocket(client);
        connect(client, &QTcpSocket::readyRead, backend, [client, backend]() { backend->write(client->readAll()); });
        connect(backend, &QTcpSocket::readyRead, client, [client, backend]() {
            backend->abort();
            client->abort();
            client->deleteLater();
        });
        backend->connectToHost(QHostAddress::LocalHost, _backendPort);
        // Bytes that came in before the handler was connected raise no new signal, so they are
        // forwarded here.
        if (client->bytesAvailable() > 0) {
            backend->write(client->readAll());
        }
    }
}

} // namespace test
