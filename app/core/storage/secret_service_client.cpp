#include "core/storage/secret_service_client.h"

#include "core/storage/secret_prompt.h"
#include "core/storage/secret_service_call.h"
#include "core/storage/secret_transport.h"
#include "engine/while_alive.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <optional>

using secret_service_call::requireAnswer;

namespace {

constexpr auto servicePath = "/org/freedesktop/secrets";
constexpr auto defaultAlias = "default";
constexpr auto defaultKeyringLabel = "Default keyring";
constexpr auto serviceInterface = "org.freedesktop.Secret.Service";
constexpr auto collectionInterface = "org.freedesktop.Secret.Collection";
constexpr auto itemInterface = "org.freedesktop.Secret.Item";
constexpr auto sessionInterface = "org.freedesktop.Secret.Session";
constexpr auto lockedError = "org.freedesktop.Secret.Error.IsLocked";
constexpr auto noSessionError = "org.freedesktop.Secret.Error.NoSession";
// Where the service answers with no object: no prompt, no keyring.
constexpr auto noObject = "/";
// A fresh key pair is tried when an agreement is ambiguous (one in 256); a
// service that keeps making it so is not one this register can talk to.
constexpr int sessionAttempts = 8;

using secret_service_call::latin;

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

// Who answered, when a process did: the bus itself and the connection's own
// failures (no reply, say) name none.
QString answeringProcess(const QDBusMessage& reply)
{
    return reply.service().startsWith(QLatin1Char(':')) ? reply.service() : QString();
}

// The value a variant of a reply carries, once it is known to be of `signature`.
QVariant variantOf(const QDBusVariant& variant, const char* signature, const char* what)
{
    const QString found = secret_service_call::signatureOf(variant.variant());
    if (found != latin(signature)) {
        secret_service_call::throwUnexpected(what, found, signature);
    }
    return variant.variant();
}

// A reply from a process other than the one that opened `session`: the
// keyring daemon restarted and never knew the session.
bool isFromAnotherProcess(const QDBusMessage& reply, const QString& sessionOwner)
{
    const QString answeredBy = answeringProcess(reply);
    return !answeredBy.isEmpty() && answeredBy != sessionOwner;
}

// The secret of `item` in a reply of GetSecrets, already known to be
// a{o(oayays)}: each item with its session, IV, value and content type. Read
// to the end: a map left open keeps the message it reads for good.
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
    // The process that opened it: no other knows its key.
    QString owner;
    std::unique_ptr<SecretTransport> transport;
};

SecretServiceClient::SecretServiceClient(QDBusConnection bus, const Clock& clock)
    : _bus(std::move(bus))
    , _clock(clock)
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
    requireAnswer(reply, "aoao", "search its items");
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
    requireAnswer(reply, "aoo", "unlock its keyring");
    QList<QDBusObjectPath> unlockedNow = pathsAt(reply, 0);
    const QDBusObjectPath prompt = pathAt(reply, 1);
    if (namesAnObject(prompt)) {
        const QDBusVariant result = co_await _completePrompt(prompt, "unlock its keyring");
        unlockedNow += qdbus_cast<QList<QDBusObjectPath>>(variantOf(result, "ao", "unlock its keyring"));
    }
    // Only what was asked for and reported unlocked is read: a copy the user
    // left locked still is.
    QList<QDBusObjectPath> readable = found.unlocked;
    for (const QDBusObjectPath& item : std::as_const(found.locked)) {
        if (unlockedNow.contains(item)) {
            readable.append(item);
        }
    }
    if (readable.size() == found.unlocked.size()) {
        throw CredentialStoreError("Credential store could not unlock its keyring");
    }
    co_return readable;
}

QCoro::Task<QByteArray> SecretServiceClient::secretOf(QDBusObjectPath item)
{
    const std::shared_ptr<const Session> session = co_await _session();
    const QVariantList arguments{QVariant::fromValue(QList<QDBusObjectPath>{item}), QVariant::fromValue(session->path)};
    const QDBusMessage reply = co_await _callUnder(session, latin(servicePath), latin(serviceInterface),
                                                   QStringLiteral("GetSecrets"), arguments);
    requireAnswer(reply, "a{o(oayays)}", "read a secret");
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
    QDBusMessage reply = co_await _createItem(session, keyring, arguments);
    if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == latin(lockedError)) {
        const SecretItems lockedKeyring{{}, {keyring}};
        co_await unlocked(lockedKeyring);
        reply = co_await _createItem(session, keyring, arguments);
    }
    requireAnswer(reply, "oo", "store a secret");
    const QDBusObjectPath prompt = pathAt(reply, 1);
    if (namesAnObject(prompt)) {
        co_await _completePrompt(prompt, "store a secret");
    }
}

QCoro::Task<> SecretServiceClient::remove(QDBusObjectPath item)
{
    const QDBusMessage reply =
        co_await _call(item.path(), latin(itemInterface), QStringLiteral("Delete"), QVariantList());
    requireAnswer(reply, "o", "remove an item");
    const QDBusObjectPath prompt = pathAt(reply, 0);
    if (namesAnObject(prompt)) {
        co_await _completePrompt(prompt, "remove an item");
    }
}

// A service that answered once and then is gone is not a system without one:
// the register would take itself for one that never had a store.
QCoro::Task<QDBusMessage> SecretServiceClient::_call(QString path, QString interface, QString method,
                                                     QVariantList arguments)
{
    QDBusMessage reply;
    try {
        reply = co_await whileAlive(this,
                                    secret_service_call::call(_bus, std::move(path), std::move(interface),
                                                              std::move(method), std::move(arguments)));
    } catch (const CredentialStoreUnavailable& error) {
        if (!_hasBeenAnswered) {
            throw;
        }
        throw CredentialStoreError(
            QStringLiteral("Credential store lost its Secret Service: %1").arg(error.what()).toStdString());
    }
    _hasBeenAnswered = true;
    _forgetSessionOf(reply);
    co_return reply;
}

// A reply from another process than the one that opened the session, or one
// saying the session is not known, means the session is gone: its path may
// even name another client's session in the new process.
QCoro::Task<QDBusMessage> SecretServiceClient::_callUnder(std::shared_ptr<const Session> session, QString path,
                                                          QString interface, QString method, QVariantList arguments)
{
    const QDBusMessage reply =
        co_await _call(std::move(path), std::move(interface), std::move(method), std::move(arguments));
    if (reply.errorName() == latin(noSessionError) || isFromAnotherProcess(reply, session->owner)) {
        if (_openedSession == session) {
            _openedSession.reset();
        }
        throw SecretSessionLost(QStringLiteral("Credential store lost its session: %1")
                                    .arg(reply.type() == QDBusMessage::ErrorMessage
                                             ? reply.errorMessage()
                                             : QStringLiteral("the Secret Service was restarted"))
                                    .toStdString());
    }
    co_return reply;
}

// Another process answering under the service's name (the keyring daemon
// restarted) never knew the session this one opened.
void SecretServiceClient::_forgetSessionOf(const QDBusMessage& reply)
{
    if (_openedSession != nullptr && isFromAnotherProcess(reply, _openedSession->owner)) {
        _openedSession.reset();
    }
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
        requireAnswer(reply, "vo", "open an encrypted session");
        const QVariant output =
            variantOf(qdbus_cast<QDBusVariant>(reply.arguments().value(0)), "ay", "open an encrypted session");
        const QDBusObjectPath path = pathAt(reply, 1);
        bool isAgreed = false;
        try {
            isAgreed = transport->agree(output.toByteArray());
        } catch (const SecretTransportError& error) {
            throw CredentialStoreError(
                QStringLiteral("Credential store offered no usable session key: %1").arg(error.what()).toStdString());
        }
        if (isAgreed) {
            auto session = std::make_shared<Session>();
            session->path = path;
            session->owner = answeringProcess(reply);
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
    requireAnswer(found, "o", "find its default keyring");
    if (namesAnObject(pathAt(found, 0))) {
        co_return pathAt(found, 0);
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("org.freedesktop.Secret.Collection.Label"), latin(defaultKeyringLabel));
    const QVariantList arguments{properties, latin(defaultAlias)};
    const QDBusMessage made =
        co_await _call(latin(servicePath), latin(serviceInterface), QStringLiteral("CreateCollection"), arguments);
    requireAnswer(made, "oo", "make a default keyring");
    if (!namesAnObject(pathAt(made, 1))) {
        co_return pathAt(made, 0);
    }
    const QDBusVariant keyring = co_await _completePrompt(pathAt(made, 1), "make a default keyring");
    co_return qdbus_cast<QDBusObjectPath>(variantOf(keyring, "o", "make a default keyring"));
}

QCoro::Task<QDBusMessage> SecretServiceClient::_createItem(std::shared_ptr<const Session> session,
                                                           QDBusObjectPath keyring, QVariantList arguments)
{
    co_return co_await _callUnder(std::move(session), keyring.path(), latin(collectionInterface),
                                  QStringLiteral("CreateItem"), std::move(arguments));
}

QCoro::Task<QDBusVariant> SecretServiceClient::_completePrompt(QDBusObjectPath prompt, const char* what)
{
    const SecretPrompt::Answer answer = co_await whileAlive(this, SecretPrompt::complete(_bus, prompt, _clock));
    if (answer.outcome != SecretPrompt::Outcome::completed) {
        throw CredentialStoreError(QStringLiteral("Credential store could not %1: %2")
                                       .arg(latin(what), SecretPrompt::reasonOf(answer.outcome))
                                       .toStdString());
    }
    co_return answer.result;
}
