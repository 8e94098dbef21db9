#include "core/storage/secret_service_client.h"

#include "core/storage/credential_store.h"
#include "core/storage/secret_prompt.h"
#include "core/storage/secret_service_call.h"
#include "core/storage/secret_transport.h"
#include "core/utils/while_alive.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <optional>

namespace {

constexpr auto servicePath = "/org/freedesktop/secrets";
constexpr auto defaultAlias = "default";
constexpr auto defaultKeyringLabel = "Default keyring";
constexpr auto serviceInterface = "org.freedesktop.Secret.Service";
constexpr auto collectionInterface = "org.freedesktop.Secret.Collection";
constexpr auto itemInterface = "org.freedesktop.Secret.Item";
constexpr auto sessionInterface = "org.freedesktop.Secret.Session";
constexpr auto lockedError = "org.freedesktop.Secret.Error.IsLocked";
// Where the service answers with no object: no prompt, no keyring.
constexpr auto noObject = "/";
// A fresh key pair is tried when an agreement is ambiguous (one in 256); a
// service that keeps making it so is not one this register can talk to.
constexpr int sessionAttempts = 8;

QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

void registerTypes()
{
    static const bool isRegistered = [] {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        return true;
    }();
    Q_UNUSED(isRegistered);
}

QList<QDBusObjectPath> pathsAt(const QDBusMessage& reply, int index)
{
    return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(index));
}

QDBusObjectPath pathAt(const QDBusMessage& reply, int index)
{
    return qdbus_cast<QDBusObjectPath>(reply.arguments().value(index));
}

bool namesAnObject(const QDBusObjectPath& path)
{
    return !path.path().isEmpty() && path.path() != latin(noObject);
}

// The secret of `item` in a reply of GetSecrets: a{o(oayays)}, each item with
// its session, IV, value and content type. Read to the end: a map left open
// keeps the message it reads for good.
std::optional<SecretTransport::Sealed> sealedSecretOf(const QDBusMessage& reply, const QDBusObjectPath& item)
{
    std::optional<SecretTransport::Sealed> found;
    const QDBusArgument secrets = reply.arguments().value(0).value<QDBusArgument>();
    secrets.beginMap();
    while (!secrets.atEnd()) {
        QDBusObjectPath path;
        QDBusObjectPath session;
        SecretTransport::Sealed sealed;
        QString contentType;
        secrets.beginMapEntry();
        secrets >> path;
        secrets.beginStructure();
        secrets >> session >> sealed.iv >> sealed.value >> contentType;
        secrets.endStructure();
        secrets.endMapEntry();
        if (path == item) {
            found = sealed;
        }
    }
    secrets.endMap();
    return found;
}

} // namespace

struct SecretServiceClient::Session {
    QDBusObjectPath path;
    std::unique_ptr<SecretTransport> transport;
};

SecretServiceClient::SecretServiceClient(QDBusConnection bus)
    : _bus(std::move(bus))
{
    registerTypes();
}

// The service would close the session with the connection; the bus stays.
SecretServiceClient::~SecretServiceClient()
{
    if (_openedSession != nullptr && _bus.isConnected()) {
        _bus.asyncCall(QDBusMessage::createMethodCall(latin(secret_service_call::serviceName),
                                                      _openedSession->path.path(), latin(sessionInterface),
                                                      QStringLiteral("Close")));
    }
}

QCoro::Task<SecretItems> SecretServiceClient::search(Attributes attributes)
{
    // Arguments are named before each wait: GCC 12 destroys a braced temporary
    // in a co_await expression twice.
    const QVariantList arguments{QVariant::fromValue(attributes)};
    const QDBusMessage reply =
        co_await _call(latin(servicePath), latin(serviceInterface), QStringLiteral("SearchItems"), arguments);
    secret_service_call::requireSuccess(reply, "search its items");
    co_return SecretItems{pathsAt(reply, 0), pathsAt(reply, 1)};
}

QCoro::Task<QList<QDBusObjectPath>> SecretServiceClient::unlocked(SecretItems found)
{
    if (found.locked.isEmpty()) {
        co_return found.unlocked;
    }
    const QVariantList arguments{QVariant::fromValue(found.locked)};
    const QDBusMessage reply =
        co_await _call(latin(servicePath), latin(serviceInterface), QStringLiteral("Unlock"), arguments);
    secret_service_call::requireSuccess(reply, "unlock its keyring");
    const QDBusObjectPath prompt = pathAt(reply, 1);
    if (namesAnObject(prompt)) {
        co_await _completePrompt(prompt, "unlock its keyring");
        co_return found.unlocked + found.locked;
    }
    const QList<QDBusObjectPath> unlockedNow = pathsAt(reply, 0);
    if (unlockedNow.isEmpty()) {
        throw CredentialStoreError("Credential store could not unlock its keyring");
    }
    co_return found.unlocked + unlockedNow;
}

QCoro::Task<QByteArray> SecretServiceClient::secretOf(QDBusObjectPath item)
{
    const std::shared_ptr<const Session> session = co_await _session();
    const QVariantList arguments{QVariant::fromValue(QList<QDBusObjectPath>{item}), QVariant::fromValue(session->path)};
    const QDBusMessage reply =
        co_await _call(latin(servicePath), latin(serviceInterface), QStringLiteral("GetSecrets"), arguments);
    secret_service_call::requireSuccess(reply, "read a secret");
    const std::optional<SecretTransport::Sealed> sealed = sealedSecretOf(reply, item);
    if (!sealed.has_value()) {
        throw CredentialStoreError("Credential store sent no secret for the item");
    }
    try {
        co_return session->transport->open(sealed->iv, sealed->value);
    } catch (const SecretTransportError& error) {
        throw CredentialStoreError(
            QStringLiteral("Credential store sent a secret that would not open: %1").arg(error.what()).toStdString());
    }
}

QCoro::Task<> SecretServiceClient::store(QString label, Attributes attributes, QByteArray secret)
{
    const std::shared_ptr<const Session> session = co_await _session();
    const SecretTransport::Sealed sealed = session->transport->seal(secret);
    QVariantMap properties;
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"), label);
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes));
    QDBusArgument sealedSecret;
    sealedSecret.beginStructure();
    sealedSecret << session->path << sealed.iv << sealed.value << QStringLiteral("text/plain");
    sealedSecret.endStructure();
    const QVariantList arguments{properties, QVariant::fromValue(sealedSecret), true};

    const QDBusObjectPath keyring = co_await _defaultKeyring();
    QDBusMessage reply = co_await _createItem(keyring, arguments);
    if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == latin(lockedError)) {
        const SecretItems lockedKeyring{{}, {keyring}};
        co_await unlocked(lockedKeyring);
        reply = co_await _createItem(keyring, arguments);
    }
    secret_service_call::requireSuccess(reply, "store a secret");
    const QDBusObjectPath prompt = pathAt(reply, 1);
    if (namesAnObject(prompt)) {
        co_await _completePrompt(prompt, "store a secret");
    }
}

QCoro::Task<> SecretServiceClient::remove(QDBusObjectPath item)
{
    const QDBusMessage reply =
        co_await _call(item.path(), latin(itemInterface), QStringLiteral("Delete"), QVariantList());
    secret_service_call::requireSuccess(reply, "remove an item");
    const QDBusObjectPath prompt = pathAt(reply, 0);
    if (namesAnObject(prompt)) {
        co_await _completePrompt(prompt, "remove an item");
    }
}

QCoro::Task<QDBusMessage> SecretServiceClient::_call(QString path, QString interface, QString method,
                                                     QVariantList arguments)
{
    co_return co_await whileAlive(this,
                                  secret_service_call::call(_bus, std::move(path), std::move(interface),
                                                            std::move(method), std::move(arguments)));
}

QCoro::Task<std::shared_ptr<const SecretServiceClient::Session>> SecretServiceClient::_session()
{
    if (_openedSession == nullptr) {
        _openedSession = co_await _openSession();
    }
    // A copy: QCoro moves a returned member out.
    const std::shared_ptr<const Session> session = _openedSession;
    co_return session;
}

QCoro::Task<std::shared_ptr<const SecretServiceClient::Session>> SecretServiceClient::_openSession()
{
    for (int attempt = 0; attempt < sessionAttempts; ++attempt) {
        auto transport = std::make_unique<SecretTransport>();
        const QVariantList arguments{latin(SecretTransport::algorithm),
                                     QVariant::fromValue(QDBusVariant(transport->publicKey()))};
        const QDBusMessage reply =
            co_await _call(latin(servicePath), latin(serviceInterface), QStringLiteral("OpenSession"), arguments);
        secret_service_call::requireSuccess(reply, "open an encrypted session");
        const QByteArray servicePublicKey =
            qdbus_cast<QDBusVariant>(reply.arguments().value(0)).variant().toByteArray();
        const QDBusObjectPath path = pathAt(reply, 1);
        bool isAgreed = false;
        try {
            isAgreed = transport->agree(servicePublicKey);
        } catch (const SecretTransportError& error) {
            throw CredentialStoreError(
                QStringLiteral("Credential store offered no usable session key: %1").arg(error.what()).toStdString());
        }
        if (isAgreed) {
            auto session = std::make_shared<Session>();
            session->path = path;
            session->transport = std::move(transport);
            co_return session;
        }
        co_await _call(path.path(), latin(sessionInterface), QStringLiteral("Close"), QVariantList());
    }
    throw CredentialStoreError("Credential store could not agree a session key");
}

QCoro::Task<QDBusObjectPath> SecretServiceClient::_defaultKeyring()
{
    const QVariantList alias{latin(defaultAlias)};
    const QDBusMessage found =
        co_await _call(latin(servicePath), latin(serviceInterface), QStringLiteral("ReadAlias"), alias);
    secret_service_call::requireSuccess(found, "find its default keyring");
    if (namesAnObject(pathAt(found, 0))) {
        co_return pathAt(found, 0);
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("org.freedesktop.Secret.Collection.Label"), latin(defaultKeyringLabel));
    const QVariantList arguments{properties, latin(defaultAlias)};
    const QDBusMessage made =
        co_await _call(latin(servicePath), latin(serviceInterface), QStringLiteral("CreateCollection"), arguments);
    secret_service_call::requireSuccess(made, "make a default keyring");
    if (!namesAnObject(pathAt(made, 1))) {
        co_return pathAt(made, 0);
    }
    const QDBusVariant keyring = co_await _completePrompt(pathAt(made, 1), "make a default keyring");
    co_return qdbus_cast<QDBusObjectPath>(keyring.variant());
}

QCoro::Task<QDBusMessage> SecretServiceClient::_createItem(QDBusObjectPath keyring, QVariantList arguments)
{
    co_return co_await _call(keyring.path(), latin(collectionInterface), QStringLiteral("CreateItem"),
                             std::move(arguments));
}

QCoro::Task<QDBusVariant> SecretServiceClient::_completePrompt(QDBusObjectPath prompt, const char* what)
{
    const std::optional<QDBusVariant> result = co_await whileAlive(this, SecretPrompt::complete(_bus, prompt));
    if (!result.has_value()) {
        throw CredentialStoreError(
            QStringLiteral("Credential store could not %1: its prompt was dismissed").arg(latin(what)).toStdString());
    }
    co_return *result;
}
