/*
 * Sends a print job over one TCP connection, in steps that give the printer time to react. connect
 * opens the socket and sends the wake bytes; sendBytes writes the head, pauses, writes the rest
 * and waits until it is taken. The connection is a shared pointer, which sendBytes copies and
 * disconnect takes out before either waits on it.
 */
#include "pos/services/printer/drivers/network_tcp_socket_driver.h"

#include "pos/services/printer/drivers/printer_transport_exception.h"
#include "pos/services/printer/drivers/tcp_connection.h"

#include <utility>

using namespace std::chrono_literals;

static const QByteArray wakeSequence("\x18\x1b\x40", 3); // CAN, then initialise
static constexpr char escape = '\x1b';
static constexpr char initialiseCommand = '\x40';
static constexpr char fieldSeparator = '\x1c';
static constexpr auto pauseAfterWake = 50ms;
static constexpr auto pauseAfterHead = 100ms;

// How many leading bytes go out alone: the initialise command (2 bytes), or the
// test slip's longer opening (7 bytes) when FS follows it; 0 when the payload
// does not begin with the initialise command.
static qsizetype headLength(const QByteArray& bytes)
{
    if (bytes.size() < 2 || bytes[0] != escape || bytes[1] != initialiseCommand) {
        return 0;
    }
    // Bytes 1b 40 18 give 2; 1b 40 1c gives 7 if at least seven bytes are there, otherwise 2.
    return bytes.size() >= 7 && bytes[2] == fieldSeparator ? 7 : 2;
}

NetworkTcpSocketDriver::NetworkTcpSocketDriver(NetworkJobDeadline deadline, std::unique_ptr<const Clock> pauseClock)
    : _deadline(deadline)
    , _pauseClock(std::move(pauseClock))
{
}

NetworkTcpSocketDriver::~NetworkTcpSocketDriver() = default;

QCoro::Task<bool> NetworkTcpSocketDriver::connect(QString address, int port, std::chrono::milliseconds timeout)
{
    co_await disconnect();
    // Held locally until the wake pause is over: if a step throws, _connection stays empty and
    // isConnected() answers false.
    auto connection = std::make_shared<TcpConnection>(_deadline, &_lifetime);
    co_await connection->open(address, port, timeout);
    connection->discardIncoming();
    co_await connection->write(wakeSequence);
    co_await _pauseClock->sleep(pauseAfterWake);
    _connection = std::move(connection);
    co_return true;
}

QCoro::Task<> NetworkTcpSocketDriver::sendBytes(QByteArray bytes)
{
    const std::shared_ptr<TcpConnection> connection = _connection;
    if (!connection) {
        throw PrinterTransportException::socket(QStringLiteral("Printer socket is not connected."));
    }
    const qsizetype head = headLength(bytes);
    if (head > 0) {
        co_await connection->write(bytes.first(head));
        co_await _pauseClock->sleep(pauseAfterHead);
    }
    // A payload that is all head, such as the bare two-byte initialise command, has nothing left
    // to write.
    if (head < bytes.size()) {
        co_await connection->write(bytes.sliced(head));
    }
    // Bytes still in this terminal's buffers are not printed yet.
    co_await connection->waitUntilTaken();
}

QCoro::Task<> NetworkTcpSocketDriver::disconnect()
{
    // Emptied before the wait, so a second disconnect during the close finds nothing to do.
    const std::shared_ptr<TcpConnection> connection = std::exchange(_connection, nullptr);
    if (connection) {
        co_await connection->close();
    }
}

bool NetworkTcpSocketDriver::isConnected() const
{
    return _connection && _connection->isOpen();
}

QString NetworkTcpSocketDriver::transportName() const
{
    return QStringLiteral("network");
}
