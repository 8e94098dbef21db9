#pragma once

#include "core/utils/delete_later.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class ActivityWaiter;

// One run of a print-service command, started from an argument list and never
// through a shell. Its waits resume from the process's own signals, so the
// process is deleted only on the next turn of the loop; the object must
// outlive every wait started on it. Once `lifetime` is destroyed, every wait
// fails at once with OwnerGone (see ActivityWaiter).
class ChildProcess {
public:
    ChildProcess(const QObject& lifetime, const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when the program could not be started (see errorString()).
    QCoro::Task<bool> start();
    // Writes everything to the standard input, then closes it.
    void writeInput(const QByteArray& bytes);
    // True when the process has ended, at once or within `limit`.
    QCoro::Task<bool> exitsWithin(std::chrono::milliseconds limit);
    // Kills a process still running and waits for it to end.
    QCoro::Task<> kill();

    // Exit code of a process that ended on its own; -1 for one that crashed or was killed.
    int exitCode() const;
    QString standardOutput();
    QString standardError();
    QString errorString() const;

    // Leaves a running process to finish on its own: when it ends with a
    // non-zero exit code, a warning that begins with `logPrefix` is logged.
    // The process deletes itself when it ends; this object is empty afterwards.
    void keepUntilExit(QString logPrefix);

private:
    std::unique_ptr<QProcess, DeleteLater> _process;
    ActivityWaiter* _activity; // a child of the process
    bool _hasStarted = false;
};
