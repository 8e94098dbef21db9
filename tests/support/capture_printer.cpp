/*
 * Accepts TCP connections and records what each one sends, with the time of each read that brought
 * bytes. A record stays in _openConnections until its connection closes; then _finish moves it to
 * the end of _connections and emits jobFinished. nextConnection hands out the finished records one
 * by one, and nextJob does the same without the timing. The work hangs on socket signals, so the
 * event loop must run for anything to arrive.
 */
#include "support/capture_printer.h"

#include <QTcpSocket>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace test {

QByteArray CapturedConnection::bytes() const
{
    QByteArray all;
    for (const CapturedChunk& chunk : chunks) {
        all.append(chunk.bytes);
    }
    return all;
}

CapturePrinter::CapturePrinter(const QHostAddress& address, quint16 port)
{
    if (!_server.listen(address, port)) {
        throw std::runtime_error("the capture printer could not listen: " + _server.errorString().toStdString());
    }
    connect(&_server, &QTcpServer::newConnection, this, &CapturePrinter::_accept);
}

CapturePrinter::~CapturePrinter()
{
    // Sockets still open report their close: delete them while the members
    // they report to are still here, not later with the server they belong to.
    qDeleteAll(_server.findChildren<QTcpSocket*>());
}

QHostAddress CapturePrinter::address() const
{
    return _server.serverAddress();
}

quint16 CapturePrinter::port() const
{
    return _server.serverPort();
}

QList<QByteArray> CapturePrinter::jobs() const
{
    QList<QByteArray> result;
    for (const CapturedConnection& connection : _connections) {
        result.append(connection.bytes());
    }
    return result;
}

QList<CapturedConnection> CapturePrinter::connections() const
{
    return _connections;
}

int CapturePrinter::openConnectionCount() const
{
    return static_cast<int>(_openConnections.size());
}

qsizetype CapturePrinter::receivedByteCount() const
{
    qsizetype count = 0;
    // A record is in only one of the two containers, so no byte counts twice: a closed job of 10
    // bytes and an open connection with 4 so far give 14.
    for (const QList<CapturedConnection>& connections : {_connections, _openConnections.values()}) {
        for (const CapturedConnection& connection : connections) {
            count += connection.bytes().size();
        }
    }
    return count;
}

QCoro::Task<QByteArray> CapturePrinter::nextJob(std::chrono::milliseconds timeout)
{
    const CapturedConnection connection = co_await nextConnection(timeout);
    co_return connection.bytes();
}

QCoro::Task<CapturedConnection> CapturePrinter::nextConnection(std::chrono::milliseconds timeout)
{
    // Jobs that finished between two calls are returned without waiting. _finish appends the
    // record before it emits jobFinished, so the index is valid after the wait.
    if (_nextUnreadJob == _connections.size()) {
        const auto finished = co_await qCoro(this, &CapturePrinter::jobFinished, timeout);
        if (!finished) {
            throw std::runtime_error("no print job finished within the time-out");
        }
    }
    co_return _connections.at(_nextUnreadJob++);
}

void CapturePrinter::_accept()
{
    // One newConnection signal may stand for several waiting peers, so the queue is emptied here.
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        CapturedConnection opened;
        opened.acceptedAt = CaptureClock::now();
        _openConnections.insert(socket, opened);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { _read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() { _finish(socket); });
        // A peer may have sent everything and closed before this point.
        _read(socket);
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            _finish(socket);
        }
    }
}

void CapturePrinter::_read(QTcpSocket* socket)
{
    const QByteArray bytes = socket->readAll();
    if (!bytes.isEmpty()) {
        _openConnections[socket].chunks.append({bytes, CaptureClock::now()});
        emit bytesReceived();
    }
}

void CapturePrinter::_finish(QTcpSocket* socket)
{
    // _accept and the disconnected signal can both end the same socket; the second call finds no
    // record and adds no second job.
    if (!_openConnections.contains(socket)) {
        return;
    }
    // Bytes still buffered at the close belong to this job, so they are read before its record is
    // taken out.
    _read(socket);
    CapturedConnection closed = _openConnections.take(socket);
    closed.closedAt = CaptureClock::now();
    _connections.append(closed);
    // Deleted later because this may run inside a signal of the socket itself.
    socket->deleteLater();
    emit jobFinished();
}

} // namespace test
