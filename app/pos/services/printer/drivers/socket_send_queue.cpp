/*
 * Keeps a second descriptor of a connected socket and reads the kernel's send queue through it.
 * The queue must be held before it is read, and the hold ends either in release, a plain close, or
 * in reset, which the destructor also takes.
 */
#include "pos/services/printer/drivers/socket_send_queue.h"

#include "pos/services/printer/drivers/printer_transport_exception.h"

#include <QString>

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

static PrinterTransportException systemFailure(const char* what)
{
    // Reads errno, so nothing may run between the failed system call and this.
    return PrinterTransportException::socket(QStringLiteral("%1: %2").arg(QLatin1String(what), qt_error_string(errno)));
}

SocketSendQueue::~SocketSendQueue()
{
    reset();
}

void SocketSendQueue::hold(qintptr descriptor)
{
    release();
    // The duplicate refers to the same open socket, so closing one descriptor leaves the
    // connection up.
    _descriptor = ::fcntl(static_cast<int>(descriptor), F_DUPFD_CLOEXEC, 0);
    if (_descriptor < 0) {
        throw systemFailure("Cannot hold the printer connection");
    }
}

bool SocketSendQueue::isHeld() const
{
    return _descriptor >= 0;
}

qint64 SocketSendQueue::unacknowledgedBytes() const
{
    // The send queue keeps every byte, sent or not, until the peer
    // acknowledges it.
    int count = 0;
    if (::ioctl(_descriptor, SIOCOUTQ, &count) != 0) {
        throw systemFailure("Cannot read the printer connection's send queue");
    }
    return count;
}

void SocketSendQueue::release()
{
    // The descriptor becomes -1 here, so a second release, or a reset after one, does nothing.
    if (_descriptor >= 0) {
        ::close(std::exchange(_descriptor, -1));
    }
}

void SocketSendQueue::reset()
{
    if (_descriptor >= 0) {
        // Closing the last descriptor with a zero linger time sends a reset.
        const linger immediately{1, 0};
        ::setsockopt(_descriptor, SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
        release();
    }
}
