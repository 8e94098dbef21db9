#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <memory>

class QSocketNotifier;

// Loopback endpoints that misbehave at the socket level, for transport
// failures. Each holds its port for its lifetime.
namespace test {

// A port bound on 127.0.0.1 that nobody listens on: every connect is refused.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    RefusingPort(RefusingPort&& other) noexcept;

    quint16 port() const;
    QString baseUrl() const;
    // Frees the port for a listener of the test's own (a printer coming back).
    void release();

private:
    int _fd = -1;
    quint16 _port = 0;
};

// A loopback port that refuses every connection for as long as the program
// runs. A port that was merely free when asked could be taken meanwhile by
// another test program's back end or printer, and an "offline" register would
// then talk to that one.
quint16 closedPort();

// A listener with a backlog of zero that never accepts, its queue filled at
// construction: the kernel drops every further SYN, so a connect neither
// succeeds nor fails until its own time-out. Port 0 takes any free port.
class FullBacklogListener {
public:
    explicit FullBacklogListener(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    QHostAddress address() const;
    quint16 port() const;
    QString baseUrl() const;

private:
    QHostAddress _address;
    int _listener = -1;
    QList<int> _fillers;
    quint16 _port = 0;
};

// A network printer on a loopback address that accepts every connection and
// never reads from it, as a printer out of paper or jammed does. Its receive
// buffer is the smallest the system allows, set before it listens so that
// every connection has it: a connection takes a few hundred bytes, then
// acknowledges nothing more. Port 0 takes any free port.
class StalledPrinter {
public:
    explicit StalledPrinter(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    ~StalledPrinter();
    StalledPrinter(const StalledPrinter&) = delete;
    StalledPrinter& operator=(const StalledPrinter&) = delete;

    quint16 port() const;
    // For each connection so far, in the order they came: the bytes it holds
    // unread, which is all the printer ever took of them.
    QList<qint64> heldBytes();
    // Whether connection `index` was reset by its peer (not closed in order).
    bool wasReset(qsizetype index);

private:
    void _acceptWaiting();

    int _listener = -1;
    quint16 _port = 0;
    QList<int> _connections;
    std::unique_ptr<QSocketNotifier> _incoming;
};

// A port for scans of the loopback subnet: nothing answers on it at `probe`
// (an address of 127.0.0.0/24 the caller leaves alone), so no listener on the
// wildcard address would answer a scan, and it is held refusing on 127.0.0.1
// for as long as the result lives, so that no other program's listener takes
// it meanwhile and answers the scan there.
RefusingPort portWithoutWildcardListener(const QHostAddress& probe);

} // namespace test
