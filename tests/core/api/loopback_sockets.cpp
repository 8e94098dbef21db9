/*
 * Opens real loopback sockets on which a client's connect fails in two ways. RefusingPort binds
 * but does not listen; FullBacklogListener listens and then connects to itself until a handshake
 * no longer completes. Both take a port from the kernel, build their base URL from it and close
 * their descriptors on destruction.
 */
#include "core/api/loopback_sockets.h"

#include "support/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int boundSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel choose a free port, so tests do not compete for a fixed one; portOf
    // reads the choice back.
    sockaddr_in address = loopback(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot bind a loopback socket");
    }
    return fd;
}

quint16 portOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Starts a connect and waits up to `waitMs` for the handshake; true when it completed.
bool connectsWithin(int fd, quint16 port, int waitMs)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    sockaddr_in address = loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    // On a non-blocking socket EINPROGRESS means the handshake is under way, and poll then waits
    // for the socket to become writable.
    if (errno != EINPROGRESS) {
        return false;
    }
    pollfd waiting{fd, POLLOUT, 0};
    return ::poll(&waiting, 1, waitMs) == 1;
}

} // namespace

namespace test {

RefusingPort::RefusingPort()
    : _fd(boundSocket())
    , _port(portOf(_fd))
{
}

RefusingPort::~RefusingPort()
{
    ::close(_fd);
}

QString RefusingPort::baseUrl() const
{
    return loopbackApiUrl(_port);
}

FullBacklogListener::FullBacklogListener()
    : _listener(boundSocket())
    , _port(portOf(_listener))
{
    if (::listen(_listener, 0) != 0) {
        throw std::runtime_error("cannot listen on a loopback socket");
    }
    // Connect until one handshake no longer completes: from then on the queue is full.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        // Kept before the connect is tried, so the destructor also closes the socket whose
        // handshake was left hanging.
        _fillers.append(filler);
        if (!connectsWithin(filler, _port, 200)) {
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

QString FullBacklogListener::baseUrl() const
{
    return loopbackApiUrl(_port);
}

} // namespace test
