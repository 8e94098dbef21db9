/*
 * Raw POSIX sockets stand in for broken network peers: one refuses a connect, one leaves it
 * hanging, one accepts it and never reads. Each endpoint binds in its constructor, asks the kernel
 * which port it got and keeps the descriptor open so that the port stays taken. StalledPrinter
 * accepts from the event loop through a notifier, and its queries also accept what is waiting, so
 * they are right even when no loop has run.
 */
#include "support/loopback_sockets.h"

#include "support/hang_timeout.h"
#include "support/loopback.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace {

sockaddr_in socketAddress(const QHostAddress& address, quint16 port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = htonl(address.toIPv4Address());
    return result;
}

int boundSocket(const QHostAddress& address, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // A port held refusing (portWithoutWildcardListener) stays the test's to
    // listen on: sockets that both ask for reuse share a port until one
    // listens. Other programs still never get the port: a free port is one
    // nothing is bound to.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in bound = socketAddress(address, port);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0) {
        throw std::runtime_error("cannot bind a loopback socket at " + address.toString().toStdString());
    }
    return fd;
}

// Turns a request for port 0 into the real number: the kernel picks the port at bind, and only the
// socket can tell which.
quint16 portOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Starts a connect and waits up to `waitMs` for the handshake; true when it completed.
bool connectsWithin(int fd, const QHostAddress& address, quint16 port, int waitMs)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    sockaddr_in target = socketAddress(address, port);
    // On loopback the handshake may complete at once, even on a non-blocking socket; EINPROGRESS
    // below means it is still under way.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        return false;
    }
    pollfd waiting{fd, POLLOUT, 0};
    // poll() returns 0 when `waitMs` passes with the handshake still open, which reads as false.
    return ::poll(&waiting, 1, waitMs) == 1;
}

} // namespace

namespace test {

// Bound but never listening, which makes the kernel answer a connect with a refusal. `_fd` must
// stay declared before `_port`, which is read from it.
RefusingPort::RefusingPort()
    : _fd(boundSocket(QHostAddress(QHostAddress::LocalHost), 0))
    , _port(portOf(_fd))
{
}

// The source is left with -1, so its destructor closes nothing and the port stays held by the new
// object alone.
RefusingPort::RefusingPort(RefusingPort&& other) noexcept
    : _fd(std::exchange(other._fd, -1))
    , _port(other._port)
{
}

RefusingPort::~RefusingPort()
{
    release();
}

// Does nothing the second time, so the destructor may follow an explicit call. `_port` is kept:
// port() still tells the test where to listen.
void RefusingPort::release()
{
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
}

quint16 RefusingPort::port() const
{
    return _port;
}

QString RefusingPort::baseUrl() const
{
    return loopbackApiUrl(_port);
}

quint16 closedPort()
{
    // Bound on the first call and held until the program exits, so every call gives the same port.
    static const RefusingPort held;
    return held.port();
}

FullBacklogListener::FullBacklogListener(const QHostAddress& address, quint16 port)
    : _address(address)
    , _listener(boundSocket(address, port))
    , _port(portOf(_listener))
{
    if (::listen(_listener, 0) != 0) {
        throw std::runtime_error("cannot listen on a loopback socket");
    }
    // The first handshake completes and fills the queue; from then on a
    // handshake that does not complete shows that the kernel drops SYNs. The
    // first is given long, so a slow machine cannot pass an empty queue off
    // as full.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        // Kept open even when its handshake hangs: closing the fillers is left to the destructor,
        // so the queue stays full.
        _fillers.append(filler);
        if (!connectsWithin(filler, _address, _port, attempt == 0 ? hangTimeoutMs : 100)) {
            if (attempt == 0) {
                break;
            }
            // The usual end: attempt 0 connects and fills the queue, a later one gets no answer
            // within 100 ms, and the listener is ready.
            return;
        }
    }
    throw std::runtime_error("the listen queue never filled");
}

FullBacklogListener::~FullBacklogListener()
{
    for (const int filler : _fillers) {
        ::close(filler);
    }
    ::close(_listener);
}

QHostAddress FullBacklogListener::address() const
{
    return _address;
}

quint16 FullBacklogListener::port() const
{
    return _port;
}

QString FullBacklogListener::baseUrl() const
{
    return loopbackApiUrl(_port, _address.toString());
}

StalledPrinter::StalledPrinter(const QHostAddress& address, quint16 port)
{
    // Non-blocking, so that the accept loop ends when the queue is empty instead of hanging;
    // close-on-exec, so that a program the test starts does not inherit the port.
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // The system raises a buffer this small to its least size.
    const int smallest = 1;
    ::setsockopt(_listener, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
    sockaddr_in bound = socketAddress(address, port);
    if (::bind(_listener, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 || ::listen(_listener, 16) != 0) {
        throw std::runtime_error("cannot listen as a stalled printer at " + address.toString().toStdString());
    }
    _port = portOf(_listener);
    _incoming = std::make_unique<QSocketNotifier>(_listener, QSocketNotifier::Read);
    // The notifier is also the connection's context, so the lambda holding `this` goes with it.
    QObject::connect(_incoming.get(), &QSocketNotifier::activated, _incoming.get(), [this] { _acceptWaiting(); });
}

StalledPrinter::~StalledPrinter()
{
    // The notifier must go before its descriptor is closed, or the event loop would go on watching
    // a closed one.
    _incoming.reset();
    for (const int connection : _connections) {
        ::close(connection);
    }
    ::close(_listener);
}

quint16 StalledPrinter::port() const
{
    return _port;
}

QList<qint64> StalledPrinter::heldBytes()
{
    _acceptWaiting();
    QList<qint64> held;
    for (const int connection : _connections) {
        // FIONREAD counts what has arrived and was not read, and leaves it in the buffer, so
        // asking again is harmless.
        int count = 0;
        ::ioctl(connection, FIONREAD, &count);
        held.append(count);
    }
    return held;
}

// Reading SO_ERROR also clears it, so a reset is reported once per connection. An unknown `index`
// becomes descriptor -1, the call fails, `error` stays 0 and the answer is false.
bool StalledPrinter::wasReset(qsizetype index)
{
    _acceptWaiting();
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(_connections.value(index, -1), SOL_SOCKET, SO_ERROR, &error, &length);
    return error == ECONNRESET;
}

void StalledPrinter::_acceptWaiting()
{
    for (;;) {
        const int connection = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            return;
        }
        _connections.append(connection);
    }
}

RefusingPort portWithoutWildcardListener(const QHostAddress& probe)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        RefusingPort held;
        const int prober = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in target = socketAddress(probe, held.port());
        // errno is read here, before close() can overwrite it.
        const bool isRefused =
            ::connect(prober, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 && errno == ECONNREFUSED;
        ::close(prober);
        if (isRefused) {
            // Moved out still bound. After a failed attempt `held` is destroyed instead, and the
            // next round lets the kernel pick again.
            return held;
        }
    }
    throw std::runtime_error("every port tried answers on the loopback subnet");
}

} // namespace test
