#pragma once

#include <QTcpServer>

namespace dev_backend {

// A TCP server whose connections acknowledge what they receive at once.
//
// Qt's HTTP client leaves Nagle's algorithm on and writes a request body in
// 16 KB pieces; over loopback, where a segment may be 64 KB, the last piece of
// a large body then waits for an acknowledgement that the kernel delays by up
// to 40 ms. A server on loopback that acknowledges at once answers in the time
// the request takes, as a server across a real network does.
class QuickAckTcpServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr socketDescriptor) override;
};

} // namespace dev_backend
