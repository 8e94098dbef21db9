/*
 * Runs a D-Bus daemon and then a keyring daemon on it as child processes, going on only when each
 * has shown that it is ready: the bus by printing its address, the keyring by owning the Secret
 * Service's name. All waiting blocks, so no event loop is needed. The environment made for the
 * first keyring is kept, and a replacement starts in the same one.
 */
#include "support/private_session_bus.h"

#include "support/hang_timeout.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QThread>

#include <stdexcept>

namespace test {

namespace {

// Asks first and kills only after the time-out. The last wait lets the process be gone before its
// QProcess is destroyed.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(hangTimeoutMs)) {
        process.kill();
        process.waitForFinished(hangTimeoutMs);
    }
}

// Whether `keyring` (started in the foreground, so the daemon itself) answers
// as the Secret Service: one it replaces may still hold the name.
bool ownsSecretService(const QDBusConnection& bus, const QProcess& keyring)
{
    // While nobody owns the name the reply is invalid, which counts as "not yet". Comparing
    // process ids tells a new daemon from the one it replaces.
    const QDBusReply<uint> owner = bus.interface()->servicePid(QStringLiteral("org.freedesktop.secrets"));
    return owner.isValid() && owner.value() == keyring.processId();
}

} // namespace

PrivateSessionBus::PrivateSessionBus()
{
    const QString runtime = _folder.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // Owner only (0700), as the XDG rules require of a runtime folder.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The caller's own bus must not reach the children; the new address goes in below once it is
    // known.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    _daemon.setProcessEnvironment(environment);
    // Without forking, the daemon stays the process `_daemon` holds, so stop() reaches it. Its
    // address comes on standard output.
    _daemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    while (_address.isEmpty() && _daemon.waitForReadyRead(hangTimeoutMs)) {
        // A read may bring part of a line, and half an address would be useless, so only a whole
        // line is taken.
        if (_daemon.canReadLine()) {
            _address = QString::fromLatin1(_daemon.readLine()).trimmed();
        }
    }
    if (_address.isEmpty()) {
        throw std::runtime_error("the private D-Bus session did not start");
    }

    // A non-empty password makes the keyring create and unlock its "login"
    // collection; only the keyring keeps files in its data folder.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _address);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), _folder.filePath(QStringLiteral("keyring")));
    _keyringEnvironment = environment;
    _startKeyring({});
}

void PrivateSessionBus::replaceKeyring()
{
    // The old QProcess must outlive the takeover: destroying it would kill the daemon before the
    // new one could replace it.
    const std::unique_ptr<QProcess> replaced = std::move(_keyring);
    _startKeyring({QStringLiteral("--replace")});
    replaced->waitForFinished(hangTimeoutMs);
}

void PrivateSessionBus::_startKeyring(const QStringList& options)
{
    _keyring = std::make_unique<QProcess>();
    _keyring->setProcessEnvironment(_keyringEnvironment);
    // Merged, so that the error thrown below carries what the daemon wrote on either channel.
    _keyring->setProcessChannelMode(QProcess::MergedChannels);
    _keyring->start(
        QStringLiteral("gnome-keyring-daemon"),
        QStringList{QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")}
            + options);
    // Nothing here runs an event loop: the password is handed over by waiting.
    if (!_keyring->waitForStarted(hangTimeoutMs)) {
        throw std::runtime_error("the private session's keyring did not start");
    }
    _keyring->write("kestro-test-keyring");
    _keyring->waitForBytesWritten(hangTimeoutMs);
    // The password has no line end; closing the channel marks where it stops.
    _keyring->closeWriteChannel();

    const QString connection = QStringLiteral("privateSessionBus") + _address;
    {
        // The inner scope drops this handle before the connection is closed by name. Closing it
        // frees the name for replaceKeyring(), which connects under the same one.
        const QDBusConnection bus = QDBusConnection::connectToBus(_address, connection);
        // Asks every 50 ms; `waited` adds up the sleeps alone, not the time the calls take.
        for (int waited = 0; !ownsSecretService(bus, *_keyring); waited += 50) {
            if (waited > hangTimeoutMs) {
                throw std::runtime_error("the private session's keyring did not start: "
                                         + QString::fromLocal8Bit(_keyring->readAll()).toStdString());
            }
            QThread::msleep(50);
        }
    }
    QDBusConnection::disconnectFromBus(connection);
}

PrivateSessionBus::~PrivateSessionBus()
{
    // The keyring is a client of the bus, so it is stopped while the bus still runs.
    stop(*_keyring);
    stop(_daemon);
}

QString PrivateSessionBus::address() const
{
    return _address;
}

void PrivateSessionBus::addTo(QProcessEnvironment& environment) const
{
    // XDG_DATA_HOME is left alone, so the program does not write into the keyring's data folder.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _address);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), _folder.filePath(QStringLiteral("runtime")));
}

} // namespace test
