#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class SecretTransport;

// What a search of the Secret Service found.
struct SecretItems {
    QList<QDBusObjectPath> unlocked;
    QList<QDBusObjectPath> locked;

    bool isEmpty() const { return unlocked.isEmpty() && locked.isEmpty(); }
};

// The Secret Service (org.freedesktop.secrets) spoken over the session bus:
// items found by their attributes, their secrets read and written through an
// encrypted session, locked keyrings unlocked through the service's prompt.
// Failures throw CredentialStoreError; a bus without a Secret Service throws
// CredentialStoreUnavailable.
class SecretServiceClient : public QObject {
public:
    using Attributes = QMap<QString, QString>;

    explicit SecretServiceClient(QDBusConnection bus);
    ~SecretServiceClient() override;

    QCoro::Task<SecretItems> search(Attributes attributes);
    // The items of `found` that can be read, unlocking the locked ones first.
    QCoro::Task<QList<QDBusObjectPath>> unlocked(SecretItems found);
    QCoro::Task<QByteArray> secretOf(QDBusObjectPath item);
    // In the default keyring (made, through the service's prompt, where there
    // is none yet), in place of any item with the same attributes.
    QCoro::Task<> store(QString label, Attributes attributes, QByteArray secret);
    QCoro::Task<> remove(QDBusObjectPath item);

private:
    struct Session;

    QCoro::Task<QDBusMessage> _call(QString path, QString interface, QString method, QVariantList arguments);
    QCoro::Task<std::shared_ptr<const Session>> _session();
    QCoro::Task<std::shared_ptr<const Session>> _openSession();
    QCoro::Task<QDBusObjectPath> _defaultKeyring();
    QCoro::Task<QDBusMessage> _createItem(QDBusObjectPath keyring, QVariantList arguments);
    QCoro::Task<QDBusVariant> _completePrompt(QDBusObjectPath prompt, const char* what);

    QDBusConnection _bus;
    std::shared_ptr<const Session> _openedSession;
};
