#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT close the program's windows on the event loop, so it ends
// as if the user had closed it: App's objects are torn down in order and the
// exit status is 0. The signal handler only writes one byte to a socket pair;
// everything else runs on the loop. One instance per process.
class TerminationSignalHandler : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignalHandler(QObject* parent = nullptr);
    ~TerminationSignalHandler() override;

private:
    static void _onSignal(int signalNumber);
    void _closeWindows();

    QSocketNotifier* _notifier = nullptr;
};
