#include "pos/services/printer/drivers/tcp_connection.h"

#include "pos/services/printer/drivers/activity_waiter.h"
#include "pos/services/printer/drivers/printer_transport_exception.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <algorithm>

using namespace std::chrono_literals;

// How often the send queue is read while the printer still has bytes to
// acknowledge: an acknowledgement raises no signal of its own.
static constexpr auto acknowledgementPoll = 10ms;

TcpConnection::TcpConnection(NetworkJobDeadline deadline, const QObject* lifetime)
    : _socket(new QTcpSocket)
    , _activity(new ActivityWaiter(_socket.get(), lifetime))
    , _deadline(deadline)
{
    _activity->watch(_socket.get(), &QAbstractSocket::stateChanged);
    _activity->watch(_socket.get(), &QAbstractSocket::errorOccurred);
    _activity->watch(_socket.get(), &QIODevice::bytesWritten);
}

TcpConnection::~TcpConnection()
{
    // Still open here means it was never closed: drop it without a goodbye
    // (the send queue resets the connection as it goes).
    _socket->abort();
}

QCoro::Task<> TcpConnection::open(QString host, int port, std::chrono::milliseconds timeout)
{
    _host = host;
    _port = port;
    _sinceOpen.start();
    _allowed = _deadline.base;
    if (port < 1 || port > 65535) {
        throw PrinterTransportException::socket(_describe(QStringLiteral("Invalid port")));
    }
    const QDeadlineTimer connectDeadline(timeout);
    _socket->connectToHost(host, static_cast<quint16>(port));
    while (_socket->state() != QAbstractSocket::ConnectedState) {
        if (_socket->state() == QAbstractSocket::UnconnectedState) {
            throw PrinterTransportException::socket(_describe(_socket->errorString()));
        }
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(connectDeadline.remainingTimeAsDuration());
        bool isActive = false;
        if (remaining.count() > 0) {
            isActive = co_await _activity->next(remaining);
        }
        if (!isActive) {
            _socket->abort();
            throw PrinterTransportException::timeout(_describe(QStringLiteral("Connection timed out")));
        }
    }
    _sendQueue.hold(_socket->socketDescriptor());
}

void TcpConnection::discardIncoming()
{
    QTcpSocket* socket = _socket.get();
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
    socket->readAll();
}

QCoro::Task<> TcpConnection::write(QByteArray bytes)
{
    _allowed += _deadline.allowanceFor(bytes.size());
    _bytesWritten += bytes.size();
    if (_socket->write(bytes) != bytes.size()) {
        _fail(PrinterTransportException::socket(_socket->errorString()));
    }
    co_await _flush();
}

QCoro::Task<> TcpConnection::waitUntilTaken()
{
    // Every write has left Qt's buffer (see _flush); the system keeps each
    // byte until the printer acknowledges it.
    while (_sendQueue.unacknowledgedBytes() > 0) {
        if (!isOpen()) {
            _fail(PrinterTransportException::socket(_socket->errorString()));
        }
        co_await _nextActivity(acknowledgementPoll);
    }
}

QCoro::Task<> TcpConnection::close()
{
    if (!_sendQueue.isHeld()) {
        _socket->abort();
        co_return;
    }
    co_await waitUntilTaken();
    _socket->disconnectFromHost();
    _sendQueue.release();
}

bool TcpConnection::isOpen() const
{
    return _socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<> TcpConnection::_flush()
{
    _socket->flush();
    while (_socket->bytesToWrite() > 0 && isOpen()) {
        co_await _nextActivity(std::chrono::milliseconds::max());
    }
    // A failed write aborts the socket, which also empties its buffer: only a
    // socket still connected has handed everything over.
    if (!isOpen()) {
        _fail(PrinterTransportException::socket(_socket->errorString()));
    }
}

QCoro::Task<> TcpConnection::_nextActivity(std::chrono::milliseconds longest)
{
    const auto remaining = _allowed - std::chrono::milliseconds(_sinceOpen.elapsed());
    if (remaining <= 0ms) {
        _fail(PrinterTransportException::timeout(
            _describe(QStringLiteral("Print job timed out: the printer did not take its %1 bytes within %2 ms")
                          .arg(_bytesWritten)
                          .arg(_allowed.count()))));
    }
    co_await _activity->next(std::min(remaining, longest));
}

void TcpConnection::_fail(const PrinterTransportException& failure)
{
    _socket->abort();
    _sendQueue.reset();
    throw failure;
}

QString TcpConnection::_describe(const QString& reason) const
{
    return QStringLiteral("%1, host: %2, port: %3").arg(reason, _host).arg(_port);
}
