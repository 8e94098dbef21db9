#pragma once

#include "core/utils/delete_later.h"
#include "pos/services/printer/drivers/network_job_deadline.h"
#include "pos/services/printer/drivers/socket_send_queue.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QObject;
class QTcpSocket;
class ActivityWaiter;
class PrinterTransportException;

// One raw TCP connection to a printer. Its operations resume from the socket's
// own signals, so the socket is deleted only on the next turn of the loop; the
// object must outlive every operation started on it.
//
// Everything from the start of `open` until the printer has acknowledged the
// last byte must end within the job's deadline (`NetworkJobDeadline`); a wait
// past it resets the connection and fails with a time-out that says "timed
// out", so no operation waits on a printer for ever. Once `lifetime`, when
// given, is destroyed, every wait fails at once with OwnerGone (see
// ActivityWaiter).
class TcpConnection {
public:
    explicit TcpConnection(NetworkJobDeadline deadline = {}, const QObject* lifetime = nullptr);
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Starts the job's deadline. Fails with a socket error (refused,
    // unreachable, unknown host) or, when `timeout` passes first, with a
    // time-out error that says "timed out".
    QCoro::Task<> open(QString host, int port, std::chrono::milliseconds timeout);
    // Reads and drops whatever the peer sends from now on, read errors included.
    void discardIncoming();
    // Writes the bytes and waits until they have left for the network; they
    // add their allowance to the job's deadline.
    QCoro::Task<> write(QByteArray bytes);
    // Waits until the printer has acknowledged every byte written: only then
    // has it taken them. A printer that hangs up first fails it at once.
    QCoro::Task<> waitUntilTaken();
    // Waits until every byte is taken, then closes. Fails as waitUntilTaken
    // does, after resetting the connection; after a failure already met,
    // closing does nothing.
    QCoro::Task<> close();
    bool isOpen() const;

private:
    QCoro::Task<> _flush();
    // The next signal of the socket, or the end of `longest`; fails once the
    // job's deadline has passed.
    QCoro::Task<> _nextActivity(std::chrono::milliseconds longest);
    // Resets the connection, then throws `failure`.
    [[noreturn]] void _fail(const PrinterTransportException& failure);
    QString _describe(const QString& reason) const;

    std::unique_ptr<QTcpSocket, DeleteLater> _socket;
    ActivityWaiter* _activity; // a child of the socket
    SocketSendQueue _sendQueue;
    NetworkJobDeadline _deadline;
    QElapsedTimer _sinceOpen;
    std::chrono::milliseconds _allowed{0}; // the job's deadline, counted from the start of open
    qint64 _bytesWritten = 0;
    QString _host;
    int _port = 0;
};
