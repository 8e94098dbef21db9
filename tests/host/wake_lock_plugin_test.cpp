#include "host/plugins/wake_lock_plugin.h"

#include "core/platform/wake_lock_client.h"

#include "engine/messenger.h"

#include "engine/channel_error.h"

#include "support/await.h"
#include "support/hang_timeout.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.ScreenSaver");

// A session bus of the test's own, so parallel tests and a desktop's real
// screen saver never see each other.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            return;
        }
        _daemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (_daemon.waitForStarted(test::hangTimeoutMs) && _daemon.waitForReadyRead(test::hangTimeoutMs)) {
            _address = QString::fromUtf8(_daemon.readLine()).trimmed();
        }
    }

    ~PrivateSessionBus()
    {
        for (const QString& name : std::as_const(_connectionNames)) {
            QDBusConnection::disconnectFromBus(name);
        }
        _daemon.terminate();
        _daemon.waitForFinished(test::hangTimeoutMs);
    }

    bool isRunning() const { return !_address.isEmpty(); }

    QDBusConnection connect(const QString& name)
    {
        _connectionNames.append(name);
        return QDBusConnection::connectToBus(_address, name);
    }

private:
    QProcess _daemon;
    QString _address;
    QStringList _connectionNames;
};

// The desktop's screen saver as the plug-in sees it on the bus: it hands out
// cookies and counts the inhibits it holds. Told to, it grants an inhibit but
// holds back its answer until the test lets it go, as a slow service does.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QSet<uint> heldCookies;
    int inhibitCalls = 0;
    bool holdsAnswers = false;

    bool hasHeldAnswer() const { return _heldAnswer.has_value(); }
    void answerHeldInhibit() { _heldAnswer->first.send(_heldAnswer->second); }

signals:
    void called();

public slots:
    uint Inhibit(const QString& applicationName, const QString& reason)
    {
        Q_UNUSED(applicationName);
        Q_UNUSED(reason);
        ++inhibitCalls;
        heldCookies.insert(++_lastCookie);
        if (holdsAnswers) {
            setDelayedReply(true);
            _heldAnswer.emplace(connection(), message().createReply(_lastCookie));
        }
        emit called();
        return _lastCookie;
    }

    void UnInhibit(uint cookie)
    {
        heldCookies.remove(cookie);
        emit called();
    }

private:
    uint _lastCookie = 40;
    std::optional<std::pair<QDBusConnection, QDBusMessage>> _heldAnswer;
};

class WakeLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!_bus.isRunning()) {
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup installs it)";
        }
        _plugin = std::make_unique<WakeLockPlugin>(_messenger,
                                                   [this] { return _bus.connect(QStringLiteral("wake_lock_plugin")); });
    }

    // The service runs as another program would: on a connection of its own.
    void startScreenSaver()
    {
        QDBusConnection connection = _bus.connect(QStringLiteral("fake_screen_saver"));
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &_screenSaver,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection.registerService(serviceName));
    }

    PrivateSessionBus _bus;
    FakeScreenSaver _screenSaver;
    Messenger _messenger;
    std::unique_ptr<WakeLockPlugin> _plugin;
    WakeLockClient _client{_messenger};
};

} // namespace

TEST_F(WakeLockTest, HoldsAtMostOneInhibitAndReleasesIt)
{
    startScreenSaver();

    test::await(_client.enable());
    test::await(_client.enable());
    EXPECT_EQ(_screenSaver.inhibitCalls, 1);
    EXPECT_EQ(_screenSaver.heldCookies.size(), 1);
    EXPECT_TRUE(test::await(_client.isEnabled()));

    test::await(_client.disable());
    EXPECT_TRUE(_screenSaver.heldCookies.isEmpty());
    EXPECT_FALSE(test::await(_client.isEnabled()));

    // Releasing again with nothing held still succeeds.
    test::await(_client.disable());
    EXPECT_EQ(_screenSaver.inhibitCalls, 1);
}

TEST_F(WakeLockTest, TwoEnablesInFlightTogetherTakeOneInhibit)
{
    startScreenSaver();

    auto first = _client.enable();
    auto second = _client.enable();
    test::await(std::move(first));
    test::await(std::move(second));

    EXPECT_EQ(_screenSaver.inhibitCalls, 1);
    EXPECT_EQ(_screenSaver.heldCookies.size(), 1);
}

TEST_F(WakeLockTest, WithoutAScreenSaverServiceBothRequestsQuietlySucceed)
{
    test::await(_client.enable());
    EXPECT_FALSE(test::await(_client.isEnabled()));
    test::await(_client.disable());
}

// The program brought down while the service still holds its answer to an
// inhibit: the plug-in's requests end with it, as calls nobody answers, and
// the inhibit the service grants afterwards is released at once.
TEST_F(WakeLockTest, DestroyedWhileAnInhibitIsUnansweredEndsItsRequestsAndReleasesTheLateInhibit)
{
    startScreenSaver();
    _screenSaver.holdsAnswers = true;
    auto enabling = _client.enable();
    auto queued = _client.disable();
    ASSERT_TRUE(
        test::waitUntil(&_screenSaver, &FakeScreenSaver::called, [this] { return _screenSaver.hasHeldAnswer(); }));

    _plugin.reset();
    EXPECT_THROW(test::await(std::move(enabling)), MissingPluginError);
    EXPECT_THROW(test::await(std::move(queued)), MissingPluginError);

    _screenSaver.answerHeldInhibit();
    EXPECT_TRUE(test::waitUntil(&_screenSaver, &FakeScreenSaver::called,
                                [this] { return _screenSaver.heldCookies.isEmpty(); }));
    EXPECT_EQ(_screenSaver.inhibitCalls, 1);
}

#include "wake_lock_plugin_test.moc"
