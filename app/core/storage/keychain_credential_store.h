#pragma once

#include "core/storage/credential_store.h"
#include "core/utils/clock.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

class SecretServiceClient;

// The platform's protected credential store: the Secret Service on the session
// bus. Items are scoped to one service name and carry the attributes QtKeychain
// gives them, so that items stored by earlier builds, which went through it,
// are found and those stored now read back through it.
class KeychainCredentialStore : public CredentialStore {
public:
    static constexpr const char* defaultServiceName = "kestro_pos";

    // `bus` is where the Secret Service is looked for.
    explicit KeychainCredentialStore(QString serviceName = QString::fromLatin1(defaultServiceName),
                                     QDBusConnection bus = QDBusConnection::sessionBus());
    // The service's prompts timed on `clock`, which must outlive this.
    KeychainCredentialStore(QString serviceName, QDBusConnection bus, const Clock& clock);
    ~KeychainCredentialStore() override;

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
    QCoro::Task<std::optional<QString>> _read(QString key);
    QCoro::Task<> _write(QString key, QString value);

    // The clock when none is given; before the client, which reads it.
    const SystemClock _systemClock;
    QString _serviceName;
    std::unique_ptr<SecretServiceClient> _service;
};
