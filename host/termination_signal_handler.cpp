/*
 * Turns SIGTERM and SIGINT into an ordinary closing of windows. _onSignal writes to one end of a
 * socket pair, the notifier on the other end wakes the event loop, and _closeWindows runs there.
 * The sockets and the notifier are set up before the handlers are installed, and the default
 * actions return before the sockets are closed.
 */
#include "host/termination_signal_handler.h"

#include <QApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

// Written by the signal handler, read on the loop. File-local because a signal
// handler can reach nothing else.
static int signalSockets[2] = {-1, -1};

static const int handledSignals[] = {SIGTERM, SIGINT};

TerminationSignalHandler::TerminationSignalHandler(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        qWarning().noquote() << QStringLiteral(
            "⚠️ [TerminationSignalHandler]: no socket pair; signals end the program at once");
        return;
    }
    _notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &TerminationSignalHandler::_closeWindows);

    struct sigaction action = {};
    action.sa_handler = &TerminationSignalHandler::_onSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are restarted where possible, not failed with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : handledSignals) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

TerminationSignalHandler::~TerminationSignalHandler()
{
    // Without a socket pair no handler was installed, so there is nothing to undo.
    if (_notifier == nullptr) {
        return;
    }
    for (const int signalNumber : handledSignals) {
        ::signal(signalNumber, SIG_DFL);
    }
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void TerminationSignalHandler::_onSignal(int signalNumber)
{
    const char byte = static_cast<char>(signalNumber);
    // write may be called inside a signal handler; Qt's own functions may not.
    [[maybe_unused]] const ssize_t bytesWritten = ::write(signalSockets[0], &byte, 1);
}

void TerminationSignalHandler::_closeWindows()
{
    char byte = 0;
    // The byte must be taken out, or the notifier would keep firing.
    [[maybe_unused]] const ssize_t bytesRead = ::read(signalSockets[1], &byte, 1);
    qDebug().noquote()
        << QStringLiteral("🛑 [TerminationSignalHandler]: signal %1, closing the windows").arg(int(byte));
    QApplication::closeAllWindows();
}
