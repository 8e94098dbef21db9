#pragma once

#include <QtGlobal>

// The send queue of a connected TCP socket, read through a descriptor of its
// own: how many bytes written the peer has not acknowledged yet, sent or not.
// The descriptor also holds the connection until it is released, so the queue
// can still be read after Qt has closed its own descriptor on the peer's
// close: bytes a printer acknowledged just before it hung up count as taken.
// Failures are PrinterTransportException (socket).
class SocketSendQueue {
public:
    SocketSendQueue() = default;
    // Resets a connection still held.
    ~SocketSendQueue();
    SocketSendQueue(const SocketSendQueue&) = delete;
    SocketSendQueue& operator=(const SocketSendQueue&) = delete;

    // Takes a descriptor of its own of the connected socket `descriptor`.
    void hold(qintptr descriptor);
    bool isHeld() const;
    // Written bytes the peer has not acknowledged.
    qint64 unacknowledgedBytes() const;
    // Lets the connection end in order, once whatever is queued has gone.
    void release();
    // Ends the connection at once: unsent bytes are dropped, not left to
    // trickle into a printer that comes back later.
    void reset();

private:
    int _descriptor = -1;
};
