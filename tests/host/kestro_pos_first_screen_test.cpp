#include "support/await.h"
#include "support/kestro_pos_process.h"
#include "support/private_session_bus.h"
#include "support/qstring_printer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString loopbackProgramPath = QStringLiteral(KESTRO_LOOPBACK_PROGRAM_PATH);
const QString backendPath = QStringLiteral(DEV_BACKEND_PATH);
const QString firstScreen = QStringLiteral("[KestroPosApp]: first screen: ");
const QString pinPadDrawn = QStringLiteral("[PinPadScreen]: first frame drawn");

// Locks the keyring a device token is kept in, and leaves nobody at the screen
// to answer its unlock prompt: the prompter the session would start has no
// display, whatever the machine has, so the prompt completes dismissed.
void lockKeyringWithNobodyAtTheScreen(const QDBusConnection& bus)
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage noDisplay = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    noDisplay << QVariant::fromValue(
        QMap<QString, QString>{{QStringLiteral("DISPLAY"), QString()}, {QStringLiteral("WAYLAND_DISPLAY"), QString()}});
    ASSERT_EQ(bus.call(noDisplay).type(), QDBusMessage::ReplyMessage);
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(
        QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
    const QDBusMessage locked = bus.call(lock);
    ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();
}

// The real program against the development back end on a port of its own,
// each test in a folder of its own.
class KestroPosFirstScreen : public ::testing::Test {
protected:
    test::DevBackendProcess _backend{backendPath};
    test::ProgramFolder _folder;
};

} // namespace

// The server override sits in the preferences of a terminal never paired;
// pairing comes first and nothing asks the back end before it.
TEST_F(KestroPosFirstScreen, AFreshFolderOpensOnPairing)
{
    _folder.setPreferences(Json{{"pos_server_url", _backend.apiBaseUrl().toStdString()}});
    test::ProgramRun program(loopbackProgramPath, _folder);

    ASSERT_TRUE(program.waitFor(firstScreen)) << program.output().toStdString();
    EXPECT_TRUE(program.output().contains(firstScreen + QStringLiteral("pairing"))) << program.output().toStdString();
    EXPECT_EQ(program.finish(), 0) << program.output().toStdString();
    EXPECT_EQ(_backend.requests(), QStringList());
}

// A terminal paired in an earlier run (its device token in the platform's
// store) opens on the PIN pad, which reads the staff from this back end's bootstrap.
TEST_F(KestroPosFirstScreen, APairedFolderOpensOnThePinPad)
{
    if (!test::hasSecretService()) {
        GTEST_SKIP() << "no Secret Service on the session bus to keep the pairing in (scripts/test runs one)";
    }
    test::await(_folder.pairWithSeedTerminal(_backend.apiBaseUrl()));
    test::ProgramRun program(loopbackProgramPath, _folder);

    ASSERT_TRUE(program.waitFor(pinPadDrawn)) << program.output().toStdString();
    EXPECT_TRUE(program.output().contains(firstScreen + QStringLiteral("PIN pad"))) << program.output().toStdString();
    EXPECT_FALSE(program.output().contains(QStringLiteral("server override"))) << program.output().toStdString();
    EXPECT_TRUE(_backend.waitForRequest(QStringLiteral("GET /api/pos/v1/bootstrap")))
        << _backend.requests().join(u',').toStdString() << program.output().toStdString();
    EXPECT_EQ(program.finish(), 0) << program.output().toStdString();
}

// Taken for unpaired, the terminal would show pairing, and pairing it again
// would replace the pairing the keyring still holds. The session and its
// keyring are the test's own: locking the suite's shared one would fail the
// tests that run beside it.
TEST_F(KestroPosFirstScreen, ALockedKeyringWhoseUnlockIsDismissedEndsStartUpBeforeAnyScreen)
{
    const test::PrivateSessionBus session;
    const QString connection = QStringLiteral("kestro_locked_keyring");
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(session.address(), connection);
        test::await(_folder.storeCredential(QStringLiteral("pos_device_token"),
                                            QStringLiteral("dvt_karahicorner_7f3a91c2"), bus));
        lockKeyringWithNobodyAtTheScreen(bus);
    }
    QDBusConnection::disconnectFromBus(connection);
    QProcessEnvironment environment = _folder.environment();
    session.addTo(environment);
    test::ProgramRun program(loopbackProgramPath, environment);

    ASSERT_TRUE(program.waitFor(QStringLiteral("🚨 [AppMain]"))) << program.output().toStdString();
    EXPECT_TRUE(program.output().contains(
        QStringLiteral("could not open the terminal's configuration: the keyring answered \"Credential store could "
                       "not unlock its keyring: its prompt was dismissed\". Unlock the keyring and start Kestro POS "
                       "again.")))
        << program.output().toStdString();
    EXPECT_EQ(program.finish(), 0) << program.output().toStdString();
    EXPECT_FALSE(program.output().contains(firstScreen)) << program.output().toStdString();
}
