#pragma once

#include "support/hang_timeout.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <qcoro/qcorotask.h>

#include <chrono>

class QTcpSocket;

namespace test {

using CaptureClock = std::chrono::steady_clock;

// One read from a connection: the bytes and when they arrived.
struct CapturedChunk {
    QByteArray bytes;
    CaptureClock::time_point arrivedAt;
};

// Everything one connection brought, with its timing.
struct CapturedConnection {
    CaptureClock::time_point acceptedAt;
    CaptureClock::time_point closedAt;
    QList<CapturedChunk> chunks;

    QByteArray bytes() const;
};

// A network printer on a loopback address that prints nothing: it keeps the
// exact bytes of each connection as one job, finished when the peer closes the
// connection, and when each part of it arrived.
class CapturePrinter : public QObject {
    Q_OBJECT

public:
    // Any 127.0.0.x address; port 0 takes any free port. Throws
    // std::runtime_error when it cannot listen.
    explicit CapturePrinter(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    ~CapturePrinter() override;

    QHostAddress address() const;
    quint16 port() const;
    QList<QByteArray> jobs() const;                // finished jobs, in the order their connections closed
    QList<CapturedConnection> connections() const; // the same, with their timing
    int openConnectionCount() const;
    // Every byte any connection brought so far, the open ones' included.
    qsizetype receivedByteCount() const;

    // The oldest finished job that no earlier call returned, waiting for one when there
    // is none yet. Throws std::runtime_error when none finishes within `timeout`
    // (by default, only when none ever comes).
    QCoro::Task<QByteArray> nextJob(std::chrono::milliseconds timeout = hangTimeout);
    QCoro::Task<CapturedConnection> nextConnection(std::chrono::milliseconds timeout = hangTimeout);

signals:
    void bytesReceived();
    void jobFinished();

private:
    void _accept();
    void _read(QTcpSocket* socket);
    void _finish(QTcpSocket* socket);

    QTcpServer _server;
    QHash<QTcpSocket*, CapturedConnection> _openConnections;
    QList<CapturedConnection> _connections;
    qsizetype _nextUnreadJob = 0;
};

} // namespace test
