#include "core/storage/keychain_credential_store.h"

#include "core/config/terminal_config_service.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"
#include "core/storage/scripted_secret_service.h"
#include "support/await.h"
#include "support/private_session_bus.h"
#include "support/qstring_printer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

const QString testService = QStringLiteral("kestro_pos_test");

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
    const test::BareBus bus;
    KeychainCredentialStore store(testService, bus.connect());

    expectEveryOperationUnavailable(store);
}

// A token that is there but locked away is never taken for a missing one: the
// terminal would think itself unpaired.
TEST(KeychainCredentialStore, ATokenInALockedKeyringIsRefusedWhenTheUnlockIsDismissed)
{
    const test::BareBus bus;
    test::ScriptedSecretService service(bus);
    service.addItem(1, {{"user", "pos_device_token"}, {"server", testService}}, "dvt_1", true);
    service.setPromptAnswer(test::ScriptedSecretService::PromptAnswer::dismiss);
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
    const test::BareBus bus;
    test::ScriptedSecretService service(bus);
    service.removeKeyring();
    KeychainCredentialStore store(testService, bus.connect());

    test::await(store.write("pos_device_token", "dvt_karahicorner_7f3a91c2"));

    EXPECT_TRUE(service.calls().contains("CreateCollection"));
    ASSERT_EQ(service.items().size(), 1);
    const test::ScriptedSecretService::Item stored = service.items().constFirst();
    EXPECT_TRUE(stored.path.startsWith(test::ScriptedSecretService::keyringPath + "/")) << stored.path.toStdString();
    EXPECT_EQ(stored.label, testService);
    EXPECT_EQ(stored.secret, QByteArray("dvt_karahicorner_7f3a91c2"));
    const QMap<QString, QString> attributes{{"user", "pos_device_token"},
                                            {"server", testService},
                                            {"type", "plaintext"},
                                            {"xdg:schema", "org.qt.keychain"}};
    EXPECT_EQ(stored.attributes, attributes);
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

// A keyring daemon replaced between two writes (an update, a desktop that
// restarts it) loses neither. The second runs under a session opened anew with
// the new daemon and needs no prompt: headless, one would complete dismissed
// and fail the write. The session and its keyring are the test's own, so the
// replacement disturbs no test running beside it.
TEST(KeychainCredentialStore, AKeyringDaemonReplacedBetweenTwoWritesLosesNeither)
{
    test::PrivateSessionBus session;
    const QString connection = QStringLiteral("kestro_replaced_keyring");
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(session.address(), connection);
        KeychainCredentialStore store(testService, bus);
        test::await(store.write("pos_device_token", "dvt_karahicorner_7f3a91c2"));

        session.replaceKeyring();
        test::await(store.write("pos_staff_token", "stf_7"));

        KeychainCredentialStore freshStore(testService, bus);
        EXPECT_EQ(test::await(freshStore.read("pos_device_token")), "dvt_karahicorner_7f3a91c2");
        EXPECT_EQ(test::await(freshStore.read("pos_staff_token")), "stf_7");
    }
    QDBusConnection::disconnectFromBus(connection);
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
