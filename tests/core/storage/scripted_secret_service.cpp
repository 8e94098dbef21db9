/*
 * Starts a private dbus-daemon and puts a Secret Service on it whose behaviour a test can change.
 * handleMessage logs each call, then passes it to a scripted answer if the test set one, or else
 * to the handler for that member; the handlers share the items, sessions and prompts and send
 * their own replies. OpenSession stores a transport under a session path, and GetSecrets and
 * CreateItem need that path again to seal or open a secret. Locked items take two steps: Unlock
 * records a prompt for them, and Prompt acts on that record and signals Completed.
 */
#include "core/storage/scripted_secret_service.h"

#include "core/storage/secret_transport.h"
#include "support/hang_timeout.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>

#include <algorithm>

#include <stdexcept>

namespace test::scripted_secrets {

// A secret as the Secret Service sends and takes it: (oayays).
struct SealedSecret {
    QDBusObjectPath session;
    // Carries the IV that sealing produced; opening the value needs it back.
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// The four fields must sit inside one structure and in this order, since the receiver reads them
// by position. The reading operator below has to change together with this one.
QDBusArgument& operator<<(QDBusArgument& argument, const SealedSecret& secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SealedSecret& secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

using SecretsByItem = QMap<QDBusObjectPath, SealedSecret>;

const QString serviceName = QStringLiteral("org.freedesktop.secrets");
const QString rootPath = QStringLiteral("/org/freedesktop/secrets");
// Fixed, and unlike the numbered unlock prompts, so that _showPrompt can tell by path alone which
// kind of prompt was accepted.
const QString keyringPromptPath = QStringLiteral("/org/freedesktop/secrets/prompt/keyring");
const QString attributesProperty = QStringLiteral("org.freedesktop.Secret.Item.Attributes");

// Wrapped as an object path, because a plain QString would go out as a D-Bus string, which is
// another type to the receiver.
QVariant pathValue(const QString& text)
{
    return QVariant::fromValue(QDBusObjectPath(text));
}

// An empty list still goes out as an array of object paths, so a reply without matches keeps its
// signature.
QVariant pathsValue(const QStringList& texts)
{
    QList<QDBusObjectPath> list;
    for (const QString& text : texts) {
        list.append(QDBusObjectPath(text));
    }
    return QVariant::fromValue(list);
}

// Arguments of a received call may still be marshalled, which qdbus_cast resolves. A missing
// argument gives an empty list.
QStringList textsOf(const QVariant& value)
{
    QStringList texts;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(value)) {
        texts.append(path.path());
    }
    return texts;
}

// QtDBus can marshal these types only once they are registered, so the service's constructor calls
// this before it takes any message. The static makes it run once per process, however many
// services a test creates.
void registerTypes()
{
    static const bool isRegistered = [] {
        qDBusRegisterMetaType<SealedSecret>();
        qDBusRegisterMetaType<SecretsByItem>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
        return true;
    }();
    Q_UNUSED(isRegistered);
}

} // namespace test::scripted_secrets

namespace test {

using namespace scripted_secrets;

// Throws if the configuration cannot be written or the daemon prints nothing in time, so a
// constructed bus has a daemon that has answered.
BareBus::BareBus()
{
    const QString configPath = _folder.filePath("bus.conf");
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write the bus configuration");
    }
    // The socket goes into the temporary folder, which keeps buses of parallel tests apart. No
    // service directory is listed, so the daemon has nothing to start on demand, and the policy
    // lets a connection own the Secret Service's name.
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(_folder.path())
                     .toUtf8());
    // Closed before the daemon starts, so that the whole text is on disk when it is read.
    config.close();
    // Without a fork the daemon stays this QProcess's own child, which the destructor can kill.
    // The printed address doubles as the sign that it is listening.
    _daemon.start("dbus-daemon", {"--config-file=" + configPath, "--nofork", "--print-address"});
    if (!_daemon.waitForReadyRead(test::hangTimeoutMs)) {
        throw std::runtime_error("dbus-daemon did not start");
    }
    _address = QString::fromUtf8(_daemon.readLine().trimmed());
}

// QtDBus keeps named connections in a list for the whole process, so they are dropped by name
// here, before the daemon they talk to is killed.
BareBus::~BareBus()
{
    for (const QString& name : std::as_const(_connectionNames)) {
        QDBusConnection::disconnectFromBus(name);
    }
    _daemon.kill();
    _daemon.waitForFinished();
}

QDBusConnection BareBus::connect() const
{
    // Counted across all buses of the process: connectToBus given a name already in use returns
    // the existing connection, which may belong to another bus.
    static int connectionsMade = 0;
    const QString name = QStringLiteral("kestro_bare_bus_%1").arg(++connectionsMade);
    _connectionNames.append(name);
    return QDBusConnection::connectToBus(_address, name);
}

ScriptedSecretService::ScriptedSecretService(const BareBus& bus)
    : _connection(bus.connect())
{
    registerTypes();
    // Registered before the name is taken, so a client that finds the name also finds the objects.
    // SubPath brings calls to sessions, prompts, items and collections below the root to the same
    // handleMessage.
    _connection.registerVirtualObject(rootPath, this, QDBusConnection::SubPath);
    // Fails while another connection owns the name: a second service on one bus can start only
    // after the first has left it.
    if (!_connection.registerService(serviceName)) {
        throw std::runtime_error("the scripted Secret Service could not take its name");
    }
}

ScriptedSecretService::~ScriptedSecretService()
{
    _connection.unregisterObject(rootPath, QDBusConnection::UnregisterTree);
    _connection.unregisterService(serviceName);
}

void ScriptedSecretService::addItem(int number, QMap<QString, QString> attributes, QByteArray secret, bool isLocked)
{
    _items.append(Item{QStringLiteral("%1/%2").arg(keyringPath).arg(number), std::move(attributes), std::move(secret),
                       isLocked, QString()});
}

void ScriptedSecretService::forgetSessions()
{
    // The session counter is kept, so paths are not reused: after s1 is forgotten, the next
    // session is s2.
    _sessions.clear();
}

void ScriptedSecretService::leaveTheBus()
{
    // Only the name goes. The connection stays open, so a reply to a call already received can
    // still be sent.
    _connection.unregisterService(serviceName);
}

QString ScriptedSecretService::introspect(const QString& /*path*/) const
{
    return {};
}

// Calls are told apart by member name only; path and interface are left to the handlers. Returning
// false tells QtDBus that the message was not handled here.
bool ScriptedSecretService::handleMessage(const QDBusMessage& message, const QDBusConnection& /*connection*/)
{
    using Handler = void (ScriptedSecretService::*)(const QDBusMessage&);
    static const QMap<QString, Handler> handlers{
        {QStringLiteral("OpenSession"), &ScriptedSecretService::_openSession},
        {QStringLiteral("SearchItems"), &ScriptedSecretService::_search},
        {QStringLiteral("Unlock"), &ScriptedSecretService::_unlock},
        {QStringLiteral("Prompt"), &ScriptedSecretService::_showPrompt},
        {QStringLiteral("Dismiss"), &ScriptedSecretService::_dismissPrompt},
        {QStringLiteral("GetSecrets"), &ScriptedSecretService::_readSecrets},
        {QStringLiteral("ReadAlias"), &ScriptedSecretService::_readAlias},
        {QStringLiteral("CreateCollection"), &ScriptedSecretService::_makeKeyring},
        {QStringLiteral("CreateItem"), &ScriptedSecretService::_createItem},
        {QStringLiteral("Delete"), &ScriptedSecretService::_deleteItem},
    };
    const QString member = message.member();
    // Logged before it is dispatched, so calls that end in an error or are not known here count
    // too.
    _calls.append(member);
    if (_answers.contains(member)) {
        // A scripted answer replaces the handler entirely: a scripted OpenSession, for example,
        // stores no session.
        _connection.send(_answers.value(member)(message));
    } else if (handlers.contains(member)) {
        (this->*handlers.value(member))(message);
    } else if (member == QStringLiteral("Close")) {
        // Acknowledged only; the session stays in the map.
        _reply(message, {});
    } else {
        return false;
    }
    emit called(member);
    return true;
}

void ScriptedSecretService::_openSession(const QDBusMessage& call)
{
    auto transport = std::make_shared<SecretTransport>();
    // The second argument is the client's public key inside a variant. The first, the algorithm,
    // is not looked at.
    transport->agree(qdbus_cast<QDBusVariant>(call.arguments().value(1)).variant().toByteArray());
    // Numbered from one in every service: one started in another's place
    // hands out the same paths.
    const QString path = QStringLiteral("%1/session/s%2").arg(rootPath).arg(++_sessionsOpened);
    // The client is still given the path, so it learns that the session is gone only from the
    // NoSession error to its next use.
    if (!_forgetsAlways) {
        _sessions.insert(path, transport);
    }
    _reply(call, {QVariant::fromValue(QDBusVariant(transport->publicKey())), pathValue(path)});
}

// An item matches when it has every wanted attribute with the same value; further attributes on
// the item do not matter, and an empty query matches all items. The reply lists unlocked paths
// first and locked ones second.
void ScriptedSecretService::_search(const QDBusMessage& call)
{
    const auto wanted = qdbus_cast<QMap<QString, QString>>(call.arguments().value(0));
    QStringList unlocked;
    QStringList locked;
    for (const Item& item : std::as_const(_items)) {
        bool isMatch = true;
        for (auto attribute = wanted.cbegin(); attribute != wanted.cend(); ++attribute) {
            isMatch = isMatch && item.attributes.value(attribute.key()) == attribute.value();
        }
        if (isMatch) {
            (item.isLocked ? locked : unlocked).append(item.path);
        }
    }
    _reply(call, {pathsValue(unlocked), pathsValue(locked)});
}

// Sorts the paths into those already unlocked, reported at once, and those that need a prompt. A
// path no item has counts as unlocked.
void ScriptedSecretService::_unlock(const QDBusMessage& call)
{
    QStringList unlocked;
    QStringList locked;
    for (const QString& path : textsOf(call.arguments().value(0))) {
        const bool isLocked = std::any_of(_items.cbegin(), _items.cend(),
                                          [&](const Item& item) { return item.path == path && item.isLocked; });
        (isLocked ? locked : unlocked).append(path);
    }
    if (locked.isEmpty()) {
        // The path "/" stands for no prompt, so the client has nothing to wait for.
        _reply(call, {pathsValue(unlocked), pathValue(QStringLiteral("/"))});
        return;
    }
    // Prompts are never removed from the map, so its size gives a fresh number each time: unlock1,
    // then unlock2.
    const QString prompt = QStringLiteral("%1/prompt/unlock%2").arg(rootPath).arg(_prompts.size() + 1);
    _prompts.insert(prompt, locked);
    _reply(call, {pathsValue(unlocked), pathValue(prompt)});
}

void ScriptedSecretService::_showPrompt(const QDBusMessage& call)
{
    // Replied to first, so that the client sees its call return before the Completed signal.
    _reply(call, {});
    const QString prompt = call.path();
    switch (_promptAnswer) {
    case PromptAnswer::accept:
        if (prompt == keyringPromptPath) {
            _hasKeyring = true;
            _complete(prompt, false, pathValue(keyringPath));
        } else {
            _complete(prompt, false, pathsValue(_unlockThrough(prompt)));
        }
        break;
    case PromptAnswer::dismiss:
        _complete(prompt, true, pathsValue({}));
        break;
    case PromptAnswer::ignore:
        // No Completed signal follows, so the client waits until it gives up by itself.
        break;
    case PromptAnswer::leaveTheBus:
        leaveTheBus();
        break;
    }
}

// Without a list set by the test everything the prompt was made for is unlocked; an empty list
// unlocks nothing. For a prompt for /1 and /2 with only /2 allowed, the result is /2 and /1 stays
// locked.
QStringList ScriptedSecretService::_unlockThrough(const QString& prompt)
{
    QStringList unlocked;
    for (const QString& path : _prompts.value(prompt)) {
        if (!_unlockedByPrompt.has_value() || _unlockedByPrompt->contains(path)) {
            unlocked.append(path);
        }
    }
    for (Item& item : _items) {
        // Only ever clears a lock; an item that was unlocked before stays so.
        item.isLocked = item.isLocked && !unlocked.contains(item.path);
    }
    return unlocked;
}

void ScriptedSecretService::_dismissPrompt(const QDBusMessage& call)
{
    _reply(call, {});
    _complete(call.path(), true, pathsValue({}));
}

// One locked item fails the whole call, even if others could be read, while a path no item has is
// just left out of the map.
void ScriptedSecretService::_readSecrets(const QDBusMessage& call)
{
    const auto session = qdbus_cast<QDBusObjectPath>(call.arguments().value(1));
    SecretTransport* transport = _sessionOf(session.path(), call);
    if (transport == nullptr) {
        return;
    }
    SecretsByItem secrets;
    for (const QString& path : textsOf(call.arguments().value(0))) {
        // Noted before the lookup, so a request for a locked or unknown item shows up as well.
        _secretsRead.append(path);
        const auto item =
            std::find_if(_items.cbegin(), _items.cend(), [&](const Item& stored) { return stored.path == path; });
        if (item == _items.cend()) {
            continue;
        }
        if (item->isLocked) {
            _fail(call, QStringLiteral("org.freedesktop.Secret.Error.IsLocked"),
                  QStringLiteral("Cannot get secret of a locked object"));
            return;
        }
        const SecretTransport::Sealed sealed = transport->seal(item->secret);
        secrets.insert(QDBusObjectPath(path),
                       SealedSecret{session, sealed.iv, sealed.value, QStringLiteral("text/plain")});
    }
    _reply(call, {QVariant::fromValue(secrets)});
}

void ScriptedSecretService::_readAlias(const QDBusMessage& call)
{
    // Whatever alias is asked for gets the same answer, with "/" for no keyring.
    _reply(call, {pathValue(_hasKeyring ? keyringPath : QStringLiteral("/"))});
}

// Makes nothing yet: the keyring exists only once the prompt returned here has been accepted in
// _showPrompt.
void ScriptedSecretService::_makeKeyring(const QDBusMessage& call)
{
    _reply(call, {pathValue(QStringLiteral("/")), pathValue(keyringPromptPath)});
}

// An item with exactly the same attributes is replaced where it stands and keeps its path;
// otherwise a new one is appended. The stored item is always unlocked, even where it replaces a
// locked one.
void ScriptedSecretService::_createItem(const QDBusMessage& call)
{
    const auto properties = qdbus_cast<QVariantMap>(call.arguments().value(0));
    const auto sealed = qdbus_cast<SealedSecret>(call.arguments().value(1));
    SecretTransport* transport = _sessionOf(sealed.session.path(), call);
    if (transport == nullptr) {
        return;
    }
    Item item{QString(), qdbus_cast<QMap<QString, QString>>(properties.value(attributesProperty)),
              transport->open(sealed.parameters, sealed.value), false,
              properties.value(QStringLiteral("org.freedesktop.Secret.Item.Label")).toString()};
    const auto same = std::find_if(_items.begin(), _items.end(),
                                   [&](const Item& stored) { return stored.attributes == item.attributes; });
    if (same != _items.end()) {
        item.path = same->path;
        *same = item;
    } else {
        // The call is made on the collection, so its path is the parent: with one item stored, the
        // new one ends in "/2".
        item.path = QStringLiteral("%1/%2").arg(call.path()).arg(_items.size() + 1);
        _items.append(item);
    }
    _reply(call, {pathValue(item.path), pathValue(QStringLiteral("/"))});
}

// The item is named by the path the call is made on. Deleting one that does not exist gets the
// same reply.
void ScriptedSecretService::_deleteItem(const QDBusMessage& call)
{
    _items.removeIf([&](const Item& item) { return item.path == call.path(); });
    _reply(call, {pathValue(QStringLiteral("/"))});
}

void ScriptedSecretService::_complete(const QString& prompt, bool isDismissed, const QVariant& result)
{
    QDBusMessage completed = QDBusMessage::createSignal(prompt, QStringLiteral("org.freedesktop.Secret.Prompt"),
                                                        QStringLiteral("Completed"));
    // The result's type depends on the prompt (a path or a list of paths), so it travels inside a
    // variant.
    completed << isDismissed << QVariant::fromValue(QDBusVariant(result));
    _connection.send(completed);
}

// A null result means that the error reply is already sent, so the caller must return without
// another. The map owns the transport, which forgetSessions ends.
SecretTransport* ScriptedSecretService::_sessionOf(const QString& path, const QDBusMessage& call)
{
    if (!_sessions.contains(path)) {
        _fail(call, QStringLiteral("org.freedesktop.Secret.Error.NoSession"),
              QStringLiteral("The session does not exist"));
        return nullptr;
    }
    return _sessions.value(path).get();
}

void ScriptedSecretService::_reply(const QDBusMessage& call, const QVariantList& arguments)
{
    _connection.send(call.createReply(arguments));
}

void ScriptedSecretService::_fail(const QDBusMessage& call, const QString& name, const QString& text)
{
    _connection.send(call.createErrorReply(name, text));
}

} // namespace test
