#pragma once

#include "core/storage/credential_store.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class Clock;
class QDBusMessage;
class QDBusVariant;

// What a search of the Secret Service found.
struct SecretItems {
    QList<QDBusObjectPath> unlocked;
    QList<QDBusObjectPath> locked;

    bool isEmpty() const { return unlocked.isEmpty() && locked.isEmpty(); }
};

// The Secret Service lost the session an operation ran under: it restarted,
// or another process answers in its place. The operation may succeed once
// more under a new session, which the next call opens.
class SecretSessionLost : public CredentialStoreError {
public:
    using CredentialStoreError::CredentialStoreError;
};

// The Secret Service (org.freedesktop.secrets) spoken over the session bus:
// items found by their attributes, their secrets read and written through an
// encrypted session, locked keyrings unlocked through the service's prompt.
// Every answer is checked for its shape before it is read. Failures throw
// CredentialStoreError; a bus without a Secret Service throws
// CredentialStoreUnavailable until one has answered.
class SecretServiceClient : public QObject {
public:
    using Attributes = QMap<QString, QString>;

    // `clock` times the service's prompts and must outlive this.
    SecretServiceClient(QDBusConnection bus, const Clock& clock);
    ~SecretServiceClient() override;

    QCoro::Task<SecretItems> search(Attributes attributes);
    // The items of `found` that can be read: the unlocked ones, and those of
    // the locked ones the service reports unlocked once it was asked to
    // unlock them (through its prompt, maybe).
    QCoro::Task<QList<QDBusObjectPath>> unlocked(SecretItems found);
    QCoro::Task<QByteArray> secretOf(QDBusObjectPath item);
    // In the default keyring (made, through the service's prompt, where there
    // is none yet), in place of any item with the same attributes.
    QCoro::Task<> store(QString label, Attributes attributes, QByteArray secret);
    QCoro::Task<> remove(QDBusObjectPath item);

private:
    struct Session;

    QCoro::Task<QDBusMessage> _call(QString path, QString interface, QString method, QVariantList arguments);
    QCoro::Task<QDBusMessage> _callUnder(std::shared_ptr<const Session> session, QString path, QString interface,
                                         QString method, QVariantList arguments);
    void _forgetSessionOf(const QDBusMessage& reply);
    QCoro::Task<std::shared_ptr<const Session>> _session();
    QCoro::Task<std::shared_ptr<const Session>> _openSession();
    QCoro::Task<QDBusObjectPath> _defaultKeyring();
    QCoro::Task<QDBusMessage> _createItem(std::shared_ptr<const Session> session, QDBusObjectPath keyring,
                                          QVariantList arguments);
    QCoro::Task<QDBusVariant> _completePrompt(QDBusObjectPath prompt, const char* what);

    QDBusConnection _bus;
    const Clock& _clock;
    std::shared_ptr<const Session> _openedSession;
    // Whether a Secret Service ever answered this client.
    bool _hasBeenAnswered = false;
};
