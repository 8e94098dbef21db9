#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

#include <stdexcept>

namespace test {

// A loopback port nothing listens on once this returns: connections to it are
// refused at once.
inline quint16 closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) {
        throw std::runtime_error("cannot bind a loopback port");
    }
    return server.serverPort();
}

// The API base address of a back end listening on loopback `port`.
inline QString loopbackApiUrl(quint16 port, const QString& host = QStringLiteral("127.0.0.1"))
{
    return QStringLiteral("http://%1:%2/api/pos/v1").arg(host).arg(port);
}

} // namespace test
