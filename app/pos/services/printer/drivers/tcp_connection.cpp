#include "pos/services/printer/drivers/tcp_connection.h"

#include "pos/services/printer/drivers/activity_waiter.h"
#include "pos/services/printer/drivers/printer_transport_exception.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

static QString endpointText(const QString& reason, const QString& host, int port)
{
    return QStringLiteral("%1, host: %2, port: %3").arg(reason, host).arg(port);
}

TcpConnection::TcpConnection()
    : _socket(new QTcpSocket)
    , _activity(new ActivityWaiter(_socket.get()))
{
    _activity->watch(_socket.get(), &QAbstractSocket::stateChanged);
    _activity->watch(_socket.get(), &QAbstractSocket::errorOccurred);
    _activity->watch(_socket.get(), &QIODevice::bytesWritten);
}

TcpConnection::~TcpConnection()
{
    // Still open here means it was never closed: drop it without a goodbye.
    _socket->abort();
}

QCoro::Task<> TcpConnection::open(QString host, int port, std::chrono::milliseconds timeout)
{
    if (port < 1 || port > 65535) {
        throw PrinterTransportException::socket(endpointText(QStringLiteral("Invalid port"), host, port));
    }
    const QDeadlineTimer deadline(timeout);
    _socket->connectToHost(host, static_cast<quint16>(port));
    while (_socket->state() != QAbstractSocket::ConnectedState) {
        if (_socket->state() == QAbstractSocket::UnconnectedState) {
            throw PrinterTransportException::socket(endpointText(_socket->errorString(), host, port));
        }
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        bool isActive = false;
        if (remaining.count() > 0) {
            isActive = co_await _activity->next(remaining);
        }
        if (!isActive) {
            _socket->abort();
            throw PrinterTransportException::timeout(endpointText(QStringLiteral("Connection timed out"), host, port));
        }
    }
}

void TcpConnection::discardIncoming()
{
    QTcpSocket* socket = _socket.get();
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
    socket->readAll();
}

QCoro::Task<> TcpConnection::write(QByteArray bytes)
{
    if (_socket->write(bytes) != bytes.size()) {
        throw PrinterTransportException::socket(_socket->errorString());
    }
    co_await _flush();
}

QCoro::Task<> TcpConnection::close()
{
    try {
        co_await _flush();
    } catch (const PrinterTransportException&) {
        _socket->abort();
        co_return;
    }
    _socket->disconnectFromHost();
}

bool TcpConnection::isOpen() const
{
    return _socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<> TcpConnection::_flush()
{
    _socket->flush();
    while (_socket->bytesToWrite() > 0 && _socket->state() == QAbstractSocket::ConnectedState) {
        co_await _activity->next();
    }
    // A failed write aborts the socket, which also empties its buffer: only a
    // socket still connected has delivered everything.
    if (_socket->state() != QAbstractSocket::ConnectedState) {
        throw PrinterTransportException::socket(_socket->errorString());
    }
}
