#include "core/storage/keychain_credential_store.h"

#include "core/storage/secret_service_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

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
    , _service(std::make_unique<SecretServiceClient>(std::move(bus)))
{
}

KeychainCredentialStore::~KeychainCredentialStore() = default;

// A copy found locked is not taken for a missing one: the keyring is unlocked
// (the service asks the user) before it is read.
QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    const SecretItems found = co_await _service->search(attributesFinding(key, _serviceName));
    if (found.isEmpty()) {
        co_return std::nullopt;
    }
    const QList<QDBusObjectPath> readable = co_await _service->unlocked(found);
    const QByteArray secret = co_await _service->secretOf(readable.first());
    co_return QString::fromUtf8(secret);
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value)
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
