#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace dev_backend {

class BackendServer;

// Steers the running back end from the process that started it, one command a
// line on standard input, so that nothing on the network can pause it:
//   stop-listening      an outage: connections are refused, records are kept
//   listen              listens again on the same address and port
//   auto-lock <seconds> the idle lock that later bootstraps carry
//   fail-next <method> <path> <status>
//                       the next request to that route (a path under the API
//                       prefix, "/shifts") is answered with that status
// Each command is answered with one line on standard output, "ok <command>" or
// "error <reason>"; a command that fails changes nothing.
class ConsoleControl : public QObject {
    Q_OBJECT

public:
    explicit ConsoleControl(BackendServer& server, QObject* parent = nullptr);

private:
    void _readInput();
    // The answer line to one command line.
    QString _run(const QString& command);
    QString _failNext(const QStringList& words);

    BackendServer& _server;
    QSocketNotifier* _input = nullptr;
    QByteArray _unfinishedLine;
};

} // namespace dev_backend
