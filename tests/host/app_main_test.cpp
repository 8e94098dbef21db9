/*
 * Runs App's start-up inside the test process, once with a preferences plug-in on the messenger
 * and once without, then checks the screen in the root view and the log. The fixture owns the
 * messenger and the view; startApp hands both to AppMain::start and looks the new AppMain up among
 * the view's children. A LogCapture has to exist before startApp, since it holds only what is
 * logged during its lifetime.
 */
#include "app_main.h"

#include "host/app_screen.h"
#include "host/plugins/preferences_plugin.h"

#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

#include "core/storage/preferences_store.h"

#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QVBoxLayout>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Collects the debug log while a test runs.
class LogCapture {
public:
    LogCapture()
    {
        _lines().clear();
        _previous = qInstallMessageHandler(&LogCapture::_handle);
    }
    ~LogCapture() { qInstallMessageHandler(_previous); }

    QString text() const { return _lines().join(u'\n'); }

private:
    // Qt's message handler is a plain function pointer without user data, so the lines are static.
    // All captures share them, and a new one clears what an earlier test left.
    static QStringList& _lines()
    {
        static QStringList lines;
        return lines;
    }
    static void _handle(QtMsgType, const QMessageLogContext&, const QString& message) { _lines().append(message); }

    QtMessageHandler _previous = nullptr;
};

// App's start-up on a messenger of the test's choosing, in a bare root view.
class AppStartup : public ::testing::Test {
protected:
    // The view owns the layout built on it, so nothing here deletes it; appScreenShown reads the
    // screen from its first item.
    AppStartup() { new QVBoxLayout(&_rootView); }

    AppMain* startApp()
    {
        AppMain::start(_messenger, _rootView);
        return _rootView.findChild<AppMain*>();
    }

    test::TempAppFolder _folder;
    Messenger _messenger;
    QWidget _rootView;
};

} // namespace

TEST_F(AppStartup, OpensThePreferencesThroughTheChannelAndShowsTheFirstScreen)
{
    PluginRegistrar registrar(_messenger, QStringLiteral("PreferencesPlugin"));
    PreferencesPlugin::registerWithRegistrar(registrar);
    LogCapture log;

    const AppMain* app = startApp();

    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->preferences(), nullptr);
    EXPECT_THAT(test::appScreenShown(_rootView),
                ::testing::AnyOf(QStringLiteral("Kestro POS"), QStringLiteral("kestroPosApp")));
    // The shipped environment file is in place: no fallback warning.
    EXPECT_FALSE(log.text().contains(QStringLiteral(".env Load Warning"))) << log.text().toStdString();
}

TEST_F(AppStartup, WithoutAPreferencesPluginTheFailureIsLoggedAndShown)
{
    LogCapture log;

    const AppMain* app = startApp();

    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->preferences(), nullptr);
    const QString failure = QStringLiteral("No plug-in answers method getAll on channel kestro/preferences");
    EXPECT_TRUE(log.text().contains(QStringLiteral("🚨 [AppMain]: could not open the preferences: ") + failure))
        << log.text().toStdString();
    EXPECT_EQ(test::appScreenShown(_rootView), QStringLiteral("Kestro POS could not start: ") + failure);
}
