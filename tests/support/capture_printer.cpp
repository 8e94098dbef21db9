#include "support/capture_printer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace test {

CapturePrinter::CapturePrinter(quint16 port)
{
    if (!_server.listen(QHostAddress(QHostAddress::LocalHost), port)) {
        throw std::runtime_error("the capture printer could not listen: " + _server.errorString().toStdString());
    }
    connect(&_server, &QTcpServer::newConnection, this, &CapturePrinter::_accept);
}

CapturePrinter::~CapturePrinter() = default;

quint16 CapturePrinter::port() const
{
    return _server.serverPort();
}

QList<QByteArray> CapturePrinter::jobs() const
{
    return _jobs;
}

QCoro::Task<QByteArray> CapturePrinter::nextJob(std::chrono::milliseconds timeout)
{
    if (_nextUnreadJob == _jobs.size()) {
        const auto finished = co_await qCoro(this, &CapturePrinter::jobFinished, timeout);
        if (!finished) {
            throw std::runtime_error("no print job finished within the time-out");
        }
    }
    co_return _jobs.at(_nextUnreadJob++);
}

void CapturePrinter::_accept()
{
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        _openJobs.insert(socket, {});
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
    _openJobs[socket].append(socket->readAll());
}

void CapturePrinter::_finish(QTcpSocket* socket)
{
    if (!_openJobs.contains(socket)) {
        return;
    }
    _read(socket);
    _jobs.append(_openJobs.take(socket));
    socket->deleteLater();
    emit jobFinished();
}

} // namespace test
