#pragma once

#include "core/utils/delete_later.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QTcpSocket;
class ActivityWaiter;

// One raw TCP connection to a printer. Its operations resume from the socket's
// own signals, so the socket is deleted only on the next turn of the loop; the
// object must outlive every operation started on it.
class TcpConnection {
public:
    TcpConnection();
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Fails with a socket error (refused, unreachable, unknown host) or, when
    // `timeout` passes first, with a time-out error that says "timed out".
    QCoro::Task<> open(QString host, int port, std::chrono::milliseconds timeout);
    // Reads and drops whatever the peer sends from now on, read errors included.
    void discardIncoming();
    // Writes the bytes and waits until they have left for the network.
    QCoro::Task<> write(QByteArray bytes);
    // Flushes and closes; when flushing fails the connection is aborted instead.
    QCoro::Task<> close();
    bool isOpen() const;

private:
    QCoro::Task<> _flush();

    std::unique_ptr<QTcpSocket, DeleteLater> _socket;
    ActivityWaiter* _activity; // a child of the socket
};
