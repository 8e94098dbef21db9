#pragma once

#include <QList>
#include <QString>

// Loopback endpoints that misbehave at the socket level, for the client's
// transport failures. Both hold their port for their lifetime.
namespace test {

// A port bound on 127.0.0.1 that nobody listens on: every connect is refused.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    QString baseUrl() const;

private:
    int _fd = -1;
    quint16 _port = 0;
};

// A listener on 127.0.0.1 with a backlog of zero that never accepts, its queue
// filled at construction: the kernel drops every further SYN, so a connect
// neither succeeds nor fails until its own time-out.
class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    QString baseUrl() const;

private:
    int _listener = -1;
    QList<int> _fillers;
    quint16 _port = 0;
};

} // namespace test
