#include "core/storage/keychain_credential_store.h"

#include "core/storage/secret_service_client.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>

#include <functional>

namespace {

// An item as QtKeychain finds it: by the key and the service name.
SecretServiceClient::Attributes attributesFinding(const QString& key, const QString& serviceName)
{
    return {{QStringLiteral("user"), key}, {QStringLiteral("server"), serviceName}};
}

// An item as QtKeychain stores a text.
SecretServiceClient::Attributes attributesStoring(const QString& key, const QString& serviceName)
{
    SecretServiceClient::Attributes attributes = attributesFinding(key, serviceName);
    attributes.insert(QStringLiteral("type"), QStringLiteral("plaintext"));
    attributes.insert(QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain"));
    return attributes;
}

// The keyring daemon restarted (an update, a crash) and lost the session the
// operation ran under: it runs once more, whole, under a new one, so that a
// secret is sealed again with the new session's key.
template <typename T> QCoro::Task<T> onceMoreOnLostSession(std::function<QCoro::Task<T>()> operation)
{
    try {
        co_return co_await operation();
    } catch (const SecretSessionLost& error) {
        qDebug().noquote() << QStringLiteral("🔁 [KeychainCredentialStore]: %1; once more under a new session")
                                  .arg(QString::fromUtf8(error.what()));
    }
    co_return co_await operation();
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
    : KeychainCredentialStore(std::move(serviceName), std::move(bus), _systemClock)
{
}

KeychainCredentialStore::KeychainCredentialStore(QString serviceName, QDBusConnection bus, const Clock& clock)
    : _serviceName(std::move(serviceName))
    , _service(std::make_unique<SecretServiceClient>(std::move(bus), clock))
{
}

KeychainCredentialStore::~KeychainCredentialStore() = default;

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    // Named before the wait: GCC 12 destroys a capturing lambda temporary in a
    // co_await expression twice.
    const std::function<QCoro::Task<std::optional<QString>>()> reading = [this, key] { return _read(key); };
    co_return co_await onceMoreOnLostSession(reading);
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value)
{
    const std::function<QCoro::Task<>()> writing = [this, key, value] { return _write(key, value); };
    co_await onceMoreOnLostSession(writing);
}

// Only an empty search means no item. A copy readable as it is is read without
// asking the user to unlock another; a copy found locked is not taken for a
// missing one: the keyring is unlocked (the service asks the user) first.
QCoro::Task<std::optional<QString>> KeychainCredentialStore::_read(QString key)
{
    const SecretItems found = co_await _service->search(attributesFinding(key, _serviceName));
    if (found.isEmpty()) {
        co_return std::nullopt;
    }
    QList<QDBusObjectPath> readable = found.unlocked;
    if (readable.isEmpty()) {
        readable = co_await _service->unlocked(found);
    }
    const QByteArray secret = co_await _service->secretOf(readable.first());
    co_return QString::fromUtf8(secret);
}

QCoro::Task<> KeychainCredentialStore::_write(QString key, QString value)
{
    co_await _service->store(_serviceName, attributesStoring(key, _serviceName), value.toUtf8());
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    const SecretItems found = co_await _service->search(attributesFinding(key, _serviceName));
    if (found.isEmpty()) {
        co_return;
    }
    const QList<QDBusObjectPath> removable = co_await _service->unlocked(found);
    for (const QDBusObjectPath& item : removable) {
        co_await _service->remove(item);
    }
}
