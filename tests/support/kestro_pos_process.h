#pragma once

#include "core/utils/json.h"
#include "support/hang_timeout.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

#include <qcoro/qcorotask.h>

namespace test {

// The development back end as a program of its own on a free loopback port.
// It prints one line per request it answers ("GET /path"), and takes commands
// on its standard input, each answered with one line ("ok ...", "error ...").
// `arguments` go after its address and port.
class DevBackendProcess {
public:
    explicit DevBackendProcess(const QString& programPath, const QStringList& arguments = {});
    ~DevBackendProcess();
    DevBackendProcess(const DevBackendProcess&) = delete;
    DevBackendProcess& operator=(const DevBackendProcess&) = delete;

    QString apiBaseUrl() const;
    // The requests answered so far, oldest first.
    QStringList requests();
    // Waits until a request `line` ("GET /api/pos/v1/bootstrap") was answered.
    bool waitForRequest(const QString& line, int timeoutMs = hangTimeoutMs);

    // An outage: the back end refuses connections and drops the open ones.
    void stopListening();
    // Back on the same port with every record it held.
    void resumeListening();
    // Later bootstraps carry this `auto_lock_timeout`.
    void setAutoLockTimeout(int seconds);
    // The next request to the route (`path` under the API prefix) is answered
    // `status` and changes nothing.
    void failNext(const QString& method, const QString& path, int status);

private:
    // Reads what the back end printed, requests apart from command answers.
    void _readOutput();
    // Sends one command and waits for its answer; throws std::runtime_error
    // unless the answer is `expectedAnswer`.
    void _command(const QString& command, const QString& expectedAnswer);

    QProcess _process;
    QString _apiBaseUrl;
    QStringList _requests;
    QStringList _answers;
};

// The folders of one run of Kestro_POS (its own XDG data, config and cache
// homes), which its credential store's items follow: a new one is a terminal
// that was never paired, whatever other runs did.
class ProgramFolder {
public:
    ProgramFolder();
    // The folders an earlier run left at `existingPath`, kept when this ends.
    explicit ProgramFolder(const QString& existingPath);

    QString path() const;
    // The environment the program runs in: offscreen, its debug log on
    // standard error, these folders.
    QProcessEnvironment environment() const;
    // Writes `values` as the program's preferences plug-in keeps them.
    void setPreferences(const Json& values) const;
    // Stores a secret where the program reading this folder looks for it, on
    // the session `bus` it runs in.
    QCoro::Task<> storeCredential(QString key, QString value,
                                  QDBusConnection bus = QDBusConnection::sessionBus()) const;
    // The seed's tenant and front counter paired here, served by `apiBaseUrl`.
    QCoro::Task<> pairWithSeedTerminal(QString apiBaseUrl) const;

private:
    std::optional<QTemporaryDir> _dir;
    QString _path;
};

// Kestro_POS started in `folder`, its standard output and error read together.
class ProgramRun {
public:
    ProgramRun(const QString& programPath, const ProgramFolder& folder);
    // In `environment` (the folder's, with more set) instead.
    ProgramRun(const QString& programPath, const QProcessEnvironment& environment);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Reads until the output holds `marker` (true) or the program ends or
    // `timeoutMs` passes (false).
    bool waitFor(const QString& marker, int timeoutMs = hangTimeoutMs);
    QString output() const;
    // Nanoseconds from the start to the moment `waitFor` last saw its marker.
    qint64 markerSeenNs() const;
    // The running program's process id (0 once it has ended).
    qint64 processId() const;
    // Asks the program to end and waits for it; its exit code.
    int finish();

private:
    QProcess _process;
    QElapsedTimer _sinceStart;
    QString _output;
    qint64 _markerSeenNs = 0;
};

// Whether the session bus has a Secret Service, where the program keeps its
// tokens across runs (scripts/test provides one).
bool hasSecretService();

} // namespace test
