#include "app_main.h"

#include "host/plugins/preferences_plugin.h"

#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

#include "core/storage/preferences_store.h"

#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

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
    AppStartup() { new QVBoxLayout(&_rootView); }

    AppMain* startApp()
    {
        AppMain::start(_messenger, _rootView);
        return _rootView.findChild<AppMain*>();
    }

    QString firstScreenText() const
    {
        const auto* screen = _rootView.findChild<QLabel*>(QStringLiteral("startupScreen"));
        return screen == nullptr ? QString() : screen->text();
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
    EXPECT_EQ(firstScreenText(), QStringLiteral("Kestro POS"));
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
    EXPECT_EQ(firstScreenText(), QStringLiteral("Kestro POS could not start: ") + failure);
}
