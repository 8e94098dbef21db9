#include "core/storage/keychain_credential_store.h"

#include <QCryptographicHash>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QStandardPaths>
#include <QStringList>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

constexpr auto secretServiceName = "org.freedesktop.secrets";

// A job or watcher is resumed from inside its own signal; deleting it there is
// unsafe, so it goes with the next turn of the loop.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename Job> std::unique_ptr<Job, DeleteLater> makeJob(const QString& serviceName, const QString& key)
{
    std::unique_ptr<Job, DeleteLater> job(new Job(serviceName));
    job->setAutoDelete(false);
    job->setKey(key);
    return job;
}

bool meansNoBackend(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented;
}

// Starts the job, waits for its end and turns its failure into an exception.
// `EntryNotFound` is left to the caller: it is no failure for a read or a removal.
QCoro::Task<QKeychain::Error> runJob(QKeychain::Job& job, const char* what)
{
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    const QKeychain::Error error = job.error();
    if (meansNoBackend(error)) {
        throw CredentialStoreUnavailable(job.errorString().toStdString());
    }
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
        throw CredentialStoreError(QStringLiteral("Credential store could not %1 \"%2\": %3")
                                       .arg(QString::fromLatin1(what), job.key(), job.errorString())
                                       .toStdString());
    }
    co_return error;
}

QCoro::Task<QDBusMessage> callBus(QDBusConnection bus, QString method, QVariantList arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), method);
    message.setArguments(arguments);
    std::unique_ptr<QDBusPendingCallWatcher, DeleteLater> watcher(new QDBusPendingCallWatcher(bus.asyncCall(message)));
    co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_return watcher->reply();
}

} // namespace

QString KeychainCredentialStore::serviceNameForDataFolder()
{
    return serviceNameForDataFolder(qEnvironmentVariable("XDG_DATA_HOME"),
                                    QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString KeychainCredentialStore::serviceNameForDataFolder(const QString& dataHome, const QString& appDataFolder)
{
    const QString defaultName = QString::fromLatin1(defaultServiceName);
    if (dataHome.isEmpty() || QDir(dataHome) == QDir(QDir::homePath() + QStringLiteral("/.local/share"))) {
        return defaultName;
    }
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(appDataFolder).toUtf8(), QCryptographicHash::Sha256);
    return defaultName + QLatin1Char('.') + QString::fromLatin1(digest.toHex().left(16));
}

KeychainCredentialStore::KeychainCredentialStore(QString serviceName, QDBusConnection bus)
    : _serviceName(std::move(serviceName))
    , _bus(std::move(bus))
{
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    co_await _requireBackend();
    auto job = makeJob<QKeychain::ReadPasswordJob>(_serviceName, key);
    if (co_await runJob(*job, "read") == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    co_return job->textData();
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value)
{
    co_await _requireBackend();
    auto job = makeJob<QKeychain::WritePasswordJob>(_serviceName, key);
    job->setTextData(value);
    co_await runJob(*job, "write");
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    co_await _requireBackend();
    auto job = makeJob<QKeychain::DeletePasswordJob>(_serviceName, key);
    co_await runJob(*job, "remove");
}

QCoro::Task<> KeychainCredentialStore::_requireBackend()
{
    if (!_hasBackend.has_value()) {
        _hasBackend = co_await _hasSecretService();
    }
    if (!*_hasBackend) {
        throw CredentialStoreUnavailable("No Secret Service on the session bus");
    }
}

QCoro::Task<bool> KeychainCredentialStore::_hasSecretService()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // QtKeychain reports a missing Secret Service only as a generic error, so
    // look for it on the bus: running now, or started on demand by the bus.
    if (!_bus.isConnected()) {
        co_return false;
    }
    QVariantList nameArgument;
    nameArgument.append(QString::fromLatin1(secretServiceName));
    const QDBusMessage owner = co_await callBus(_bus, QStringLiteral("NameHasOwner"), nameArgument);
    if (owner.type() == QDBusMessage::ReplyMessage && owner.arguments().value(0).toBool()) {
        co_return true;
    }
    const QDBusMessage activatable = co_await callBus(_bus, QStringLiteral("ListActivatableNames"), QVariantList());
    co_return activatable.type()
        == QDBusMessage::ReplyMessage&& activatable.arguments().value(0).toStringList().contains(
            QString::fromLatin1(secretServiceName));
#else
    co_return true;
#endif
}
