/*
 * Lets whoever started the back end steer it through standard input while it runs. A notifier
 * wakes the reader from the event loop; the reader gathers bytes into lines and runs each complete
 * line, which calls the server and yields one line on standard output starting with "ok" or
 * "error". Commands therefore run one at a time, in the order they came.
 */
#include "dev_backend/console_control.h"

#include "dev_backend/backend_server.h"
#include "dev_backend/scripted_reply.h"

#include <QSocketNotifier>
#include <QStringList>
#include <QTextStream>

#include <exception>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace dev_backend {

ConsoleControl::ConsoleControl(BackendServer& server, QObject* parent)
    : QObject(parent)
    , _server(server)
{
    // Started in the background, the input may be closed, or a terminal that
    // the back end must not read (it would be stopped).
    const bool isClosed = fcntl(STDIN_FILENO, F_GETFD) == -1;
    // Only a terminal is tested for the foreground; a pipe is read in the background too. Without
    // a notifier no command is ever read, and the server runs on as it is.
    if (isClosed || (isatty(STDIN_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) != getpgrp())) {
        return;
    }
    _input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(_input, &QSocketNotifier::activated, this, &ConsoleControl::_readInput);
}

QString ConsoleControl::_run(const QString& command)
{
    const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString name = words.value(0);
    if (name == QLatin1String("stop-listening") && words.size() == 1) {
        _server.stopListening();
        return QStringLiteral("ok stop-listening");
    }
    if (name == QLatin1String("listen") && words.size() == 1) {
        try {
            // Does nothing when the server is already listening, so a repeated command is answered
            // "ok" too.
            _server.resumeListening();
        } catch (const std::exception& error) {
            return QStringLiteral("error listen: ") + QString::fromUtf8(error.what());
        }
        return QStringLiteral("ok listen");
    }
    if (name == QLatin1String("auto-lock")) {
        bool isNumber = false;
        // A missing word reads as an empty string, which is not a number, so "auto-lock" alone
        // ends in the error below.
        const int seconds = words.value(1).toInt(&isNumber);
        if (words.size() != 2 || !isNumber || seconds < 0) {
            return QStringLiteral("error auto-lock takes a whole number of seconds, 0 or more");
        }
        _server.setAutoLockTimeout(seconds);
        return QStringLiteral("ok auto-lock %1").arg(seconds);
    }
    if (name == QLatin1String("fail-next")) {
        return _failNext(words);
    }
    return QStringLiteral("error unknown command: ") + command;
}

// "fail-next POST /shifts 503": the next request to that route (relative to
// the API prefix) is answered with that status and changes nothing, as a
// back end in trouble answers once.
QString ConsoleControl::_failNext(const QStringList& words)
{
    bool isNumber = false;
    const int status = words.value(3).toInt(&isNumber);
    // The count is tested first, so words[2] is only looked at when there are four words.
    if (words.size() != 4 || !isNumber || status < 400 || status > 599 || !words[2].startsWith(u'/')) {
        return QStringLiteral("error fail-next takes a method, a path and a status from 400 to 599");
    }
    ScriptedReply reply;
    reply.status = status;
    reply.body = Json{{"success", false}, {"message", "The service is unavailable; try again shortly."}};
    // Queued and not standing, so a single request uses it up; sent twice, the command fails two
    // requests.
    _server.queueReply(words[1], words[2], std::move(reply));
    return QStringLiteral("ok ") + words.join(u' ');
}

void ConsoleControl::_readInput()
{
    char buffer[1024];
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    // Nothing is wrong with the input in these cases; the notifier calls again when there is
    // something to read.
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    // An input at its end stays readable, so the notifier has to be switched off or it would fire
    // without pause.
    if (count <= 0) {
        // The starter closed its end: nothing more will come.
        _input->setEnabled(false);
        return;
    }
    // A read may end in the middle of a line: "lis" waits here until "ten" and the newline arrive.
    _unfinishedLine.append(buffer, count);
    QTextStream output(stdout);
    for (qsizetype end = _unfinishedLine.indexOf('\n'); end >= 0; end = _unfinishedLine.indexOf('\n')) {
        // Decoded only as a whole line, so a UTF-8 character split between two reads is complete
        // again. Trimming also drops a carriage return.
        const QString command = QString::fromUtf8(_unfinishedLine.first(end)).trimmed();
        _unfinishedLine.remove(0, end + 1);
        if (!command.isEmpty()) {
            // Qt::endl flushes, so a program reading through a pipe gets each answer at once.
            output << _run(command) << Qt::endl;
        }
    }
}

} // namespace dev_backend
