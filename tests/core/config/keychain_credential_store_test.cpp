#include "core/storage/keychain_credential_store.h"

#include "core/config/terminal_config_service.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        _daemon.kill();
        _daemon.waitForFinished();
    }

    BareBus(const BareBus&) = delete;
    BareBus& operator=(const BareBus&) = delete;

    QDBusConnection connect() const
    {
        return QDBusConnection::connectToBus(_address, QStringLiteral("kestro_bare_bus"));
    }

private:
    QTemporaryDir _folder;
    QProcess _daemon;
    QString _address;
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

// Runs against the Secret Service of the private session that scripts/test opens.
TEST(KeychainCredentialStore, TokensMoveIntoTheSecretServiceAndLeaveItOnUnpairing)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "no session bus; scripts/test runs this inside one with an unlocked keyring";
    }
    InMemoryPreferencesBackend backend(Json{{"pos_device_token", "dvt_karahicorner_7f3a91c2"}});
    auto preferences = test::await(PreferencesStore::open(backend));
    KeychainCredentialStore store(testService);
    test::await(store.remove("pos_staff_token"));

    auto config = test::await(TerminalConfigService::create(*preferences, store));

    EXPECT_FALSE(preferences->containsKey("pos_device_token"));
    KeychainCredentialStore freshStore(testService);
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
