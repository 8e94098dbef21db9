/*
 * Starts the development back end and the program itself as child processes, and prepares the
 * folder the program keeps its data in. DevBackendProcess steers its child by lines on standard
 * input and sorts the lines it prints into answers and requests. ProgramFolder writes preferences
 * and credentials where environment() will make the program look, so both are set up before a
 * ProgramRun starts. ProgramRun gathers the program's output and searches it for markers. Output
 * is read only inside these calls, and the destructors kill a child that is still running.
 */
#include "support/kestro_pos_process.h"

#include "core/storage/keychain_credential_store.h"
#include "support/hang_timeout.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSettings>

#include <stdexcept>

namespace test {

namespace {

// The program's organisation and application names, as its folders are named.
const QString programFolders = QStringLiteral("/Kestro/kestro_pos");

} // namespace

DevBackendProcess::DevBackendProcess(const QString& programPath, const QStringList& arguments)
{
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(programPath,
                   QStringList{QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                               QStringLiteral("0")}
                       + arguments);
    // It prints its API base URL once it listens.
    while (_process.waitForReadyRead(hangTimeoutMs)) {
        // Output can arrive in pieces, so a part of the URL without its line end is left for the
        // next round.
        if (_process.canReadLine()) {
            _apiBaseUrl = QString::fromUtf8(_process.readLine()).trimmed();
            return;
        }
    }
    throw std::runtime_error("the development back end did not start");
}

DevBackendProcess::~DevBackendProcess()
{
    _process.kill();
    _process.waitForFinished(hangTimeoutMs);
}

QString DevBackendProcess::apiBaseUrl() const
{
    return _apiBaseUrl;
}

QStringList DevBackendProcess::requests()
{
    // A time-out of 0 takes in what the child has already written, without waiting for more.
    _process.waitForReadyRead(0);
    _readOutput();
    return _requests;
}

// Sorts the complete lines printed so far: "ok listen" goes to _answers, and a line without an "ok
// " or "error " prefix goes to _requests. Requests that arrive while a command waits for its
// answer are therefore kept.
void DevBackendProcess::_readOutput()
{
    while (_process.canReadLine()) {
        const QString line = QString::fromUtf8(_process.readLine()).trimmed();
        const bool isAnswer = line.startsWith(QLatin1String("ok ")) || line.startsWith(QLatin1String("error "));
        (isAnswer ? _answers : _requests).append(line);
    }
}

void DevBackendProcess::stopListening()
{
    _command(QStringLiteral("stop-listening"), QStringLiteral("ok stop-listening"));
}

void DevBackendProcess::resumeListening()
{
    _command(QStringLiteral("listen"), QStringLiteral("ok listen"));
}

void DevBackendProcess::setAutoLockTimeout(int seconds)
{
    const QString command = QStringLiteral("auto-lock %1").arg(seconds);
    _command(command, QStringLiteral("ok ") + command);
}

void DevBackendProcess::failNext(const QString& method, const QString& path, int status)
{
    const QString command = QStringLiteral("fail-next %1 %2 %3").arg(method, path).arg(status);
    _command(command, QStringLiteral("ok ") + command);
}

// Sends one command and waits for its answer, throwing when none comes or when it differs from the
// expected one. Commands go one at a time, since an answer is matched to its command only by its
// position.
void DevBackendProcess::_command(const QString& command, const QString& expectedAnswer)
{
    _readOutput();
    // With 2 answers read before, the loop runs until there is a third, which is then at index 2.
    const qsizetype answered = _answers.size();
    _process.write((command + QLatin1Char('\n')).toUtf8());
    QElapsedTimer waited;
    waited.start();
    while (_answers.size() == answered) {
        // The limit covers the whole wait, not each read: 1500 ms into a limit of 60000 ms, the
        // next read may take 58500 ms.
        const auto left = static_cast<int>(hangTimeoutMs - waited.elapsed());
        if (left <= 0 || !_process.waitForReadyRead(left)) {
            throw std::runtime_error("the development back end did not answer " + command.toStdString());
        }
        _readOutput();
    }
    const QString& answer = _answers.at(answered);
    if (answer != expectedAnswer) {
        throw std::runtime_error("the development back end answered " + command.toStdString() + " with "
                                 + answer.toStdString());
    }
}

// Looks through all requests seen since the start, so one that came before the call ends the wait
// at once.
bool DevBackendProcess::waitForRequest(const QString& line, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!requests().contains(line)) {
        const auto left = static_cast<int>(timeoutMs - waited.elapsed());
        if (left <= 0 || !_process.waitForReadyRead(left)) {
            // Looks once more, for a line that came in just as the time ran out.
            return requests().contains(line);
        }
    }
    return true;
}

// _path is read from _dir, so _dir must stay declared before it.
ProgramFolder::ProgramFolder()
    : _dir(std::in_place)
    , _path(_dir->path())
{
}

ProgramFolder::ProgramFolder(const QString& existingPath)
    : _path(existingPath)
{
}

QString ProgramFolder::path() const
{
    return _path;
}

QProcessEnvironment ProgramFolder::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Sends Qt's log messages to standard error, which ProgramRun merges with standard output, so
    // waitFor can find logged markers.
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
    // These three must match the folders that setPreferences and storeCredential write to, or the
    // program starts without the prepared values.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), path() + QStringLiteral("/cache"));
    return environment;
}

void ProgramFolder::setPreferences(const Json& values) const
{
    QSettings settings(path() + QStringLiteral("/config") + programFolders + QStringLiteral("/preferences.ini"),
                       QSettings::IniFormat);
    for (const auto& [key, value] : values.items()) {
        // Values are stored as JSON text, so types stay apart: the number 12 is written as 12,
        // while the string "1" keeps its quotes.
        settings.setValue(QString::fromStdString(key), QString::fromStdString(value.dump()));
    }
}

QCoro::Task<> ProgramFolder::storeCredential(QString key, QString value, QDBusConnection bus) const
{
    const QString dataHome = path() + QStringLiteral("/data");
    // The service name is derived from the data folder, so credentials of different program
    // folders are kept under names of their own folder.
    KeychainCredentialStore store(
        KeychainCredentialStore::serviceNameForDataFolder(dataHome, dataHome + programFolders), std::move(bus));
    co_await store.write(std::move(key), std::move(value));
}

QCoro::Task<> ProgramFolder::pairWithSeedTerminal(QString apiBaseUrl) const
{
    setPreferences(Json{{"pos_server_url", apiBaseUrl.toStdString()},
                        {"pos_tenant_id", 12},
                        {"pos_tenant_subdomain", "karahicorner"},
                        {"pos_tenant_host", "karahicorner.localhost"},
                        {"pos_tenant_name", "Karahi Corner"},
                        {"pos_location_id", 1},
                        {"pos_active_location_name", "Gulberg Branch"},
                        {"pos_terminal_id", "1"},
                        {"pos_active_terminal_name", "Front Counter"}});
    co_await storeCredential(QStringLiteral("pos_device_token"), QStringLiteral("dvt_karahicorner_7f3a91c2"));
}

ProgramRun::ProgramRun(const QString& programPath, const ProgramFolder& folder)
    : ProgramRun(programPath, folder.environment())
{
}

ProgramRun::ProgramRun(const QString& programPath, const QProcessEnvironment& environment)
{
    _process.setProcessEnvironment(environment);
    _process.setProcessChannelMode(QProcess::MergedChannels);
    // Started before the process, so that markerSeenNs() includes the time the launch takes.
    _sinceStart.start();
    _process.start(programPath, {});
    if (!_process.waitForStarted(hangTimeoutMs)) {
        throw std::runtime_error("Kestro_POS did not start: " + _process.errorString().toStdString());
    }
}

ProgramRun::~ProgramRun()
{
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished(hangTimeoutMs);
    }
}

// Searches all output gathered since the start, so a marker that an earlier call already read is
// found without waiting.
bool ProgramRun::waitFor(const QString& marker, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!_output.contains(marker)) {
        const auto left = static_cast<int>(timeoutMs - waited.elapsed());
        if (left <= 0 || !_process.waitForReadyRead(left)) {
            _output += QString::fromUtf8(_process.readAll());
            return _output.contains(marker);
        }
        _output += QString::fromUtf8(_process.readAll());
    }
    // This is when the marker was noticed, not when it was printed; call waitFor before the marker
    // is due if the time matters.
    _markerSeenNs = _sinceStart.nsecsElapsed();
    return true;
}

QString ProgramRun::output() const
{
    return _output;
}

qint64 ProgramRun::markerSeenNs() const
{
    return _markerSeenNs;
}

qint64 ProgramRun::processId() const
{
    return _process.processId();
}

// Asks the program to end, which lets it shut down in its own way, and keeps its last output for
// output().
int ProgramRun::finish()
{
    _process.terminate();
    _process.waitForFinished(hangTimeoutMs);
    _output += QString::fromUtf8(_process.readAll());
    return _process.exitCode();
}

bool hasSecretService()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The connection is checked first because interface() gives a null pointer on a bus that is
    // not connected.
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

} // namespace test
