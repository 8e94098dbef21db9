#include "core/storage/keychain_credential_store.h"

#include "core/config/terminal_config_service.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"
#include "core/storage/secret_transport.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

const QString testService = QStringLiteral("kestro_pos_test");

// A D-Bus daemon of our own that knows no services at all: a desktop without a
// Secret Service.
class BareBus {
public:
    BareBus()
    {
        const QString configPath = _folder.filePath("bus.conf");
        QFile config(configPath);
        if (!config.open(QIODevice::WriteOnly)) {
            throw std::runtime_error("cannot write the bus configuration");
        }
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
        config.close();
        _daemon.start("dbus-daemon", {"--config-file=" + configPath, "--nofork", "--print-address"});
        if (!_daemon.waitForReadyRead(10000)) {
            throw std::runtime_error("dbus-daemon did not start");
        }
        _address = QString::fromUtf8(_daemon.readLine().trimmed());
    }

    ~BareBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("kestro_bare_bus"));
        QDBusConnection::disconnectFromBus(QStringLiteral("kestro_fake_secrets"));
        _daemon.kill();
        _daemon.waitForFinished();
    }

    BareBus(const BareBus&) = delete;
    BareBus& operator=(const BareBus&) = delete;

    QDBusConnection connect(const QString& name = QStringLiteral("kestro_bare_bus")) const
    {
        return QDBusConnection::connectToBus(_address, name);
    }

private:
    QTemporaryDir _folder;
    QProcess _daemon;
    QString _address;
};

// A Secret Service on a bus of its own, for what the session's real one will
// not do without a person at the screen: its user dismisses every prompt to
// unlock, and its one copy of every item is in a locked keyring; there is no
// default keyring until one is made through a prompt the user accepts.
class PromptingSecretService : public QDBusVirtualObject {
public:
    // What was stored, opened with the session's key.
    struct StoredItem {
        QString keyring;
        QString label;
        QMap<QString, QString> attributes;
        QByteArray secret;
    };

    explicit PromptingSecretService(const BareBus& bus)
        : _connection(bus.connect(QStringLiteral("kestro_fake_secrets")))
    {
        _connection.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), this, QDBusConnection::SubPath);
        _connection.registerService(QStringLiteral("org.freedesktop.secrets"));
    }

    std::optional<StoredItem> stored() const { return _stored; }

    QString introspect(const QString& /*path*/) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        if (member == QStringLiteral("SearchItems")) {
            _reply(message, {paths({}), paths({QStringLiteral("/org/freedesktop/secrets/collection/login/1")})});
        } else if (member == QStringLiteral("Unlock")) {
            _reply(message, {paths({}), path(unlockPrompt)});
        } else if (member == QStringLiteral("ReadAlias")) {
            _reply(message, {path(_hasKeyring ? keyringPath : QStringLiteral("/"))});
        } else if (member == QStringLiteral("CreateCollection")) {
            _reply(message, {path(QStringLiteral("/")), path(keyringPrompt)});
        } else if (member == QStringLiteral("Prompt")) {
            _reply(message, {});
            _complete(message.path());
        } else if (member == QStringLiteral("OpenSession")) {
            _transport = std::make_unique<SecretTransport>();
            _transport->agree(qdbus_cast<QDBusVariant>(message.arguments().at(1)).variant().toByteArray());
            _reply(message, {QVariant::fromValue(QDBusVariant(_transport->publicKey())), path(sessionPath)});
        } else if (member == QStringLiteral("CreateItem")) {
            _store(message);
            _reply(message, {path(keyringPath + QStringLiteral("/1")), path(QStringLiteral("/"))});
        } else if (member == QStringLiteral("Close")) {
            _reply(message, {});
        } else {
            return false;
        }
        Q_UNUSED(connection);
        return true;
    }

private:
    static inline const QString unlockPrompt = QStringLiteral("/org/freedesktop/secrets/prompt/unlock");
    static inline const QString keyringPrompt = QStringLiteral("/org/freedesktop/secrets/prompt/keyring");
    static inline const QString keyringPath = QStringLiteral("/org/freedesktop/secrets/collection/made");
    static inline const QString sessionPath = QStringLiteral("/org/freedesktop/secrets/session/s1");

    static QVariant path(const QString& text) { return QVariant::fromValue(QDBusObjectPath(text)); }

    static QVariant paths(const QStringList& texts)
    {
        QList<QDBusObjectPath> list;
        for (const QString& text : texts) {
            list.append(QDBusObjectPath(text));
        }
        return QVariant::fromValue(list);
    }

    void _reply(const QDBusMessage& message, const QVariantList& arguments)
    {
        _connection.send(message.createReply(arguments));
    }

    void _complete(const QString& prompt)
    {
        const bool isKeyring = prompt == keyringPrompt;
        _hasKeyring = _hasKeyring || isKeyring;
        QDBusMessage completed = QDBusMessage::createSignal(prompt, QStringLiteral("org.freedesktop.Secret.Prompt"),
                                                            QStringLiteral("Completed"));
        completed << !isKeyring << QVariant::fromValue(QDBusVariant(path(isKeyring ? keyringPath : QString("/"))));
        _connection.send(completed);
    }

    void _store(const QDBusMessage& message)
    {
        const QVariantMap properties = qdbus_cast<QVariantMap>(message.arguments().at(0));
        const QDBusArgument secret = message.arguments().at(1).value<QDBusArgument>();
        QDBusObjectPath session;
        QByteArray iv;
        QByteArray value;
        QString contentType;
        secret.beginStructure();
        secret >> session >> iv >> value >> contentType;
        secret.endStructure();
        _stored =
            StoredItem{message.path(), properties.value(QStringLiteral("org.freedesktop.Secret.Item.Label")).toString(),
                       qdbus_cast<QMap<QString, QString>>(
                           properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes"))),
                       _transport->open(iv, value)};
    }

    QDBusConnection _connection;
    std::unique_ptr<SecretTransport> _transport;
    bool _hasKeyring = false;
    std::optional<StoredItem> _stored;
};

void expectEveryOperationUnavailable(KeychainCredentialStore& store)
{
    EXPECT_THROW(test::await(store.read("pos_device_token")), CredentialStoreUnavailable);
    EXPECT_THROW(test::await(store.write("pos_device_token", "dvt_1")), CredentialStoreUnavailable);
    EXPECT_THROW(test::await(store.remove("pos_device_token")), CredentialStoreUnavailable);
}

TEST(KeychainCredentialStore, WithNoSessionBusThereIsNoStore)
{
    KeychainCredentialStore store(testService,
                                  QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kestro-bus"),
                                                                QStringLiteral("kestro_missing_bus")));

    expectEveryOperationUnavailable(store);
}

TEST(KeychainCredentialStore, WithNoSecretServiceOnTheBusThereIsNoStore)
{
    const BareBus bus;
    KeychainCredentialStore store(testService, bus.connect());

    expectEveryOperationUnavailable(store);
}

// A token that is there but locked away is never taken for a missing one: the
// terminal would think itself unpaired.
TEST(KeychainCredentialStore, ATokenInALockedKeyringIsRefusedWhenTheUnlockIsDismissed)
{
    const BareBus bus;
    PromptingSecretService service(bus);
    KeychainCredentialStore store(testService, bus.connect());

    for (const auto& operation : {std::function<void()>([&] { test::await(store.read("pos_device_token")); }),
                                  std::function<void()>([&] { test::await(store.remove("pos_device_token")); })}) {
        try {
            operation();
            ADD_FAILURE() << "a locked token was taken for a missing one";
        } catch (const CredentialStoreError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).endsWith("its prompt was dismissed")) << error.what();
        }
    }
}

// A desktop with no keyring yet gets one, through the prompt that asks its
// user for the new keyring's password, and the token goes into it.
TEST(KeychainCredentialStore, AFirstTokenWhereThereIsNoKeyringYetGoesIntoANewOne)
{
    const BareBus bus;
    PromptingSecretService service(bus);
    KeychainCredentialStore store(testService, bus.connect());

    test::await(store.write("pos_device_token", "dvt_karahicorner_7f3a91c2"));

    ASSERT_TRUE(service.stored().has_value());
    EXPECT_EQ(service.stored()->keyring, QStringLiteral("/org/freedesktop/secrets/collection/made"));
    EXPECT_EQ(service.stored()->label, testService);
    EXPECT_EQ(service.stored()->secret, QByteArray("dvt_karahicorner_7f3a91c2"));
    const QMap<QString, QString> attributes{{"user", "pos_device_token"},
                                            {"server", testService},
                                            {"type", "plaintext"},
                                            {"xdg:schema", "org.qt.keychain"}};
    EXPECT_EQ(service.stored()->attributes, attributes);
}

bool hasSessionBus()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

// The session's keyring is shared by the tests that run side by side: each
// keeps its items under a service name of its own.
QString serviceOfThisTest()
{
    return QStringLiteral("%1.%2.%3")
        .arg(testService, QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()))
        .arg(QCoreApplication::applicationPid());
}

// Runs a QtKeychain job to its end.
QCoro::Task<> finished(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

// Earlier builds kept the tokens through QtKeychain: a terminal paired then
// stays paired, and what is stored now reads back the same way.
TEST(KeychainCredentialStore, ItemsReadAndWriteAsQtKeychainKeepsThem)
{
    if (!hasSessionBus()) {
        GTEST_SKIP() << "no session bus; scripts/test runs this inside one with an unlocked keyring";
    }
    const QString service = serviceOfThisTest();
    const QString token = QStringLiteral("dvt_karahicorner_7f3a91c2 ✓ ") + QString(300, QLatin1Char('x'));
    std::unique_ptr<QKeychain::WritePasswordJob> earlier(new QKeychain::WritePasswordJob(service));
    earlier->setKey(QStringLiteral("pos_device_token"));
    earlier->setTextData(token);
    test::await(finished(*earlier));
    ASSERT_EQ(earlier->error(), QKeychain::NoError);
    KeychainCredentialStore store(service);

    EXPECT_EQ(test::await(store.read("pos_device_token")), token);

    test::await(store.write("pos_staff_token", token + "2"));
    std::unique_ptr<QKeychain::ReadPasswordJob> later(new QKeychain::ReadPasswordJob(service));
    later->setKey(QStringLiteral("pos_staff_token"));
    test::await(finished(*later));
    EXPECT_EQ(later->textData(), token + "2");
    test::await(store.write("pos_staff_token", "replaced"));
    EXPECT_EQ(test::await(KeychainCredentialStore(service).read("pos_staff_token")), "replaced");

    test::await(store.remove("pos_device_token"));
    test::await(store.remove("pos_staff_token"));
    EXPECT_EQ(test::await(store.read("pos_device_token")), std::nullopt);
    EXPECT_EQ(test::await(store.read("pos_staff_token")), std::nullopt);
}

// Runs against the Secret Service of the private session that scripts/test opens.
TEST(KeychainCredentialStore, TokensMoveIntoTheSecretServiceAndLeaveItOnUnpairing)
{
    if (!hasSessionBus()) {
        GTEST_SKIP() << "no session bus; scripts/test runs this inside one with an unlocked keyring";
    }
    InMemoryPreferencesBackend backend(Json{{"pos_device_token", "dvt_karahicorner_7f3a91c2"}});
    auto preferences = test::await(PreferencesStore::open(backend));
    const QString service = serviceOfThisTest();
    KeychainCredentialStore store(service);
    test::await(store.remove("pos_staff_token"));

    auto config = test::await(TerminalConfigService::create(*preferences, store));

    EXPECT_FALSE(preferences->containsKey("pos_device_token"));
    KeychainCredentialStore freshStore(service);
    EXPECT_EQ(test::await(freshStore.read("pos_device_token")), "dvt_karahicorner_7f3a91c2");
    EXPECT_EQ(test::await(freshStore.read("pos_staff_token")), std::nullopt);

    test::await(config->clearTenantSession());

    EXPECT_EQ(test::await(freshStore.read("pos_device_token")), std::nullopt);
}

} // namespace

// The user's own folder keeps the name items always had; any other data folder
// (a fresh test folder, a second profile) gets one of its own.
TEST(KeychainServiceName, FollowsTheDataFolder)
{
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    const QTemporaryDir first;
    const QTemporaryDir second;
    const auto nameWith = [](const QString& dataHome) {
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
        return KeychainCredentialStore::serviceNameForDataFolder();
    };

    EXPECT_EQ(nameWith(QString()), QStringLiteral("kestro_pos"));
    EXPECT_EQ(nameWith(QDir::homePath() + QStringLiteral("/.local/share/")), QStringLiteral("kestro_pos"));
    const QString firstName = nameWith(first.path());
    EXPECT_TRUE(firstName.startsWith(QStringLiteral("kestro_pos."))) << firstName.toStdString();
    EXPECT_EQ(nameWith(first.path()), firstName);
    EXPECT_NE(nameWith(second.path()), firstName);

    qputenv("XDG_DATA_HOME", previous);
}
