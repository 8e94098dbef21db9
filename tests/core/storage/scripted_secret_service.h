#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

class SecretTransport;

namespace test {

// A D-Bus daemon of our own that starts no services at all: a desktop without
// a Secret Service, until a test puts one on it. Connections it handed out
// end with it.
class BareBus {
public:
    BareBus();
    ~BareBus();
    BareBus(const BareBus&) = delete;
    BareBus& operator=(const BareBus&) = delete;

    // A connection of its own to this bus, under a name no other test uses.
    QDBusConnection connect() const;

private:
    QTemporaryDir _folder;
    QProcess _daemon;
    QString _address;
    mutable QStringList _connectionNames;
};

// A Secret Service that a test scripts, on a bus of its own: what the session's
// real one will not do on demand (answer with another shape, forget its
// sessions, leave the bus during a prompt, keep a locked copy of an item
// beside an unlocked one) and what it cannot do without a person at the
// screen (answer a prompt one way or another). It speaks the protocol with
// the same encryption as the real one, through a marshalling of its own.
class ScriptedSecretService : public QDBusVirtualObject {
    Q_OBJECT

public:
    static inline const QString keyringPath = QStringLiteral("/org/freedesktop/secrets/collection/login");

    struct Item {
        QString path;
        QMap<QString, QString> attributes;
        QByteArray secret;
        bool isLocked = false;
        QString label;
    };

    // How the user (or the service) answers a prompt once it is shown.
    enum class PromptAnswer {
        accept,
        dismiss,
        ignore,
        leaveTheBus,
    };

    // Answers a call in place of the service: the reply to send.
    using Answer = std::function<QDBusMessage(const QDBusMessage& call)>;

    explicit ScriptedSecretService(const BareBus& bus);
    ~ScriptedSecretService() override;

    // An item at keyringPath + "/" + `number`.
    void addItem(int number, QMap<QString, QString> attributes, QByteArray secret, bool isLocked = false);
    QList<Item> items() const { return _items; }

    void setPromptAnswer(PromptAnswer answer) { _promptAnswer = answer; }
    // An accepted unlock prompt unlocks only these of the items it was asked for.
    void setUnlockedByPrompt(QStringList items) { _unlockedByPrompt = std::move(items); }
    // No default keyring until one is made through an accepted prompt.
    void removeKeyring() { _hasKeyring = false; }
    // Every session opened so far is forgotten, as by a restart.
    void forgetSessions();
    // Every session is forgotten as soon as it is opened.
    void forgetSessionsAlways() { _forgetsAlways = true; }
    void answer(const QString& member, Answer answer) { _answers.insert(member, std::move(answer)); }
    // Gives up the service's name, as a service that ends does.
    void leaveTheBus();

    // The members called, in order.
    QStringList calls() const { return _calls; }
    // The items whose secrets were asked for, in order.
    QStringList secretsRead() const { return _secretsRead; }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

signals:
    // After the service answered (or, for a prompt, showed) `member`.
    void called(const QString& member);

private:
    void _openSession(const QDBusMessage& call);
    void _search(const QDBusMessage& call);
    void _unlock(const QDBusMessage& call);
    void _showPrompt(const QDBusMessage& call);
    // Unlocks what `prompt` was made for (or only what the test allows); the items unlocked.
    QStringList _unlockThrough(const QString& prompt);
    void _readSecrets(const QDBusMessage& call);
    void _readAlias(const QDBusMessage& call);
    void _makeKeyring(const QDBusMessage& call);
    void _createItem(const QDBusMessage& call);
    void _deleteItem(const QDBusMessage& call);
    void _dismissPrompt(const QDBusMessage& call);
    void _complete(const QString& prompt, bool isDismissed, const QVariant& result);
    // The session `path` names, or an error sent in reply to `call`.
    SecretTransport* _sessionOf(const QString& path, const QDBusMessage& call);
    void _reply(const QDBusMessage& call, const QVariantList& arguments);
    void _fail(const QDBusMessage& call, const QString& name, const QString& text);

    QDBusConnection _connection;
    QList<Item> _items;
    QMap<QString, std::shared_ptr<SecretTransport>> _sessions;
    int _sessionsOpened = 0;
    bool _forgetsAlways = false;
    bool _hasKeyring = true;
    PromptAnswer _promptAnswer = PromptAnswer::accept;
    std::optional<QStringList> _unlockedByPrompt;
    // Each prompt with the items it unlocks; a keyring prompt has none.
    QMap<QString, QStringList> _prompts;
    QMap<QString, Answer> _answers;
    QStringList _calls;
    QStringList _secretsRead;
};

} // namespace test
