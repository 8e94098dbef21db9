#include "pos/services/printer/drivers/child_process.h"

#include "pos/services/printer/drivers/activity_waiter.h"

#include <QDeadlineTimer>
#include <QDebug>

static int exitCodeOf(const QProcess& process)
{
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

ChildProcess::ChildProcess(const QObject& lifetime, const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment)
    : _process(new QProcess)
    , _activity(new ActivityWaiter(_process.get(), &lifetime))
{
    _activity->watch(_process.get(), &QProcess::stateChanged);
    _activity->watch(_process.get(), &QProcess::errorOccurred);
    _activity->watch(_process.get(), &QProcess::finished);
    // A failed start leaves the starting state before it reports its error,
    // so a process no longer running was started only if this signal said so.
    QObject::connect(_process.get(), &QProcess::started, _activity, [this] { _hasStarted = true; });
    _process->setProgram(program);
    _process->setArguments(arguments);
    _process->setProcessEnvironment(environment);
}

ChildProcess::~ChildProcess()
{
    if (!_process) {
        return;
    }
    // The process is deleted on the next turn of the loop and may still
    // signal until then (one ended while starting reports its start as it
    // goes): nothing of it may reach this object any more.
    _process->disconnect(_activity);
    // A process nobody waits for any more must not outlive the register's interest in it.
    if (_process->state() != QProcess::NotRunning) {
        _process->kill();
    }
}

QCoro::Task<bool> ChildProcess::start()
{
    _process->start();
    while (_process->state() == QProcess::Starting) {
        co_await _activity->next();
    }
    co_return _hasStarted || _process->state() == QProcess::Running;
}

void ChildProcess::writeInput(const QByteArray& bytes)
{
    _process->write(bytes);
    _process->closeWriteChannel();
}

QCoro::Task<bool> ChildProcess::exitsWithin(std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    while (_process->state() != QProcess::NotRunning) {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        if (remaining.count() <= 0) {
            co_return false;
        }
        const bool isActive = co_await _activity->next(remaining);
        if (!isActive) {
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<> ChildProcess::kill()
{
    if (_process->state() == QProcess::NotRunning) {
        co_return;
    }
    _process->kill();
    while (_process->state() != QProcess::NotRunning) {
        co_await _activity->next();
    }
}

int ChildProcess::exitCode() const
{
    return exitCodeOf(*_process);
}

QString ChildProcess::standardOutput()
{
    return QString::fromUtf8(_process->readAllStandardOutput());
}

QString ChildProcess::standardError()
{
    return QString::fromUtf8(_process->readAllStandardError());
}

QString ChildProcess::errorString() const
{
    return _process->errorString();
}

void ChildProcess::keepUntilExit(QString logPrefix)
{
    QProcess* process = _process.release();
    QObject::connect(process, &QProcess::finished, process, [process, logPrefix] {
        const int code = exitCodeOf(*process);
        if (code != 0) {
            qWarning().noquote() << QStringLiteral("%1 (exit %2): %3")
                                        .arg(logPrefix)
                                        .arg(code)
                                        .arg(QString::fromUtf8(process->readAllStandardError()));
        }
        process->deleteLater();
    });
}
