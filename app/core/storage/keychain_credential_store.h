#pragma once

#include "core/storage/credential_store.h"

#include <QDBusConnection>
#include <QString>

#include <optional>
#include <stdexcept>

// Thrown when the platform has no credential store at all (on Linux: no session
// bus, or no Secret Service on it). Callers fall back to keeping secrets in memory.
class CredentialStoreUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown when the credential store is there but refuses an operation.
class CredentialStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's protected credential store through QtKeychain: the Keychain on
// macOS, the Secret Service on Linux. Items are scoped to one service name.
class KeychainCredentialStore : public CredentialStore {
public:
    static constexpr const char* defaultServiceName = "kestro_pos";

    // `bus` is where the Secret Service is looked for on Linux.
    explicit KeychainCredentialStore(QString serviceName = QString::fromLatin1(defaultServiceName),
                                     QDBusConnection bus = QDBusConnection::sessionBus());

    // The service name for the application-data folder in use: the default
    // one for the user's default folder, one of its own for any other (a second
    // profile, a test's fresh folder), so that no folder reads another's tokens.
    static QString serviceNameForDataFolder();
    // The same rule for a program started with `dataHome` as its XDG_DATA_HOME
    // (empty when unset) and `appDataFolder` as its application-data folder.
    static QString serviceNameForDataFolder(const QString& dataHome, const QString& appDataFolder);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QCoro::Task<> _requireBackend();
    QCoro::Task<bool> _hasSecretService();

    QString _serviceName;
    QDBusConnection _bus;
    std::optional<bool> _hasBackend;
};
