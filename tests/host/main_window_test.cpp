/*
 * Runs the main window with the real App library and checks it from outside: its opening geometry,
 * the screen in its engine view, preferences travelling over the channel to disk, and teardown.
 * The fixture builds the window, finds the ViewController inside it and waits for the app's start,
 * so each TEST_F body begins with a started app. The parameterised cases need no window, since
 * openingFrame works on a rectangle alone.
 */
#include "host/main_window.h"
#include "host/plugins/preferences_plugin.h"

#include "core/platform/channel_preferences_backend.h"
#include "core/storage/preferences_store.h"

#include "engine/view_controller.h"

#include "host/app_screen.h"
#include "host/file_permissions.h"

#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QFile>
#include <QPixmapCache>
#include <QScreen>
#include <QSettings>

#include <qcoro/qcorosignal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

QCoro::Task<> appStarted(ViewController& controller)
{
    co_await qCoro(&controller, &ViewController::appStarted);
}

// The window as the program builds it, running the real App library.
class MainWindowWithApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        _window = std::make_unique<MainWindow>();
        _controller = _window->findChild<ViewController*>();
        // A fatal failure here leaves SetUp before the dereference below, and gtest then skips the
        // test body.
        ASSERT_NE(_controller, nullptr);
        test::await(appStarted(*_controller));
    }

    // Declared before the window, so it is built first and destroyed last: the window lives wholly
    // within the folder's lifetime.
    test::TempAppFolder _folder;
    std::unique_ptr<MainWindow> _window;
    // Borrowed from the window, which owns it as a child; not to be used once _window is reset.
    ViewController* _controller = nullptr;
};

struct OpeningCase {
    const char* name;
    QRect available;
    QRect expected;
};

class OpeningFrame : public ::testing::TestWithParam<OpeningCase> { };

} // namespace

// The designed size wherever the screen's free area holds it, else that whole
// area: at 1024 x 768 every control is on the screen.
TEST_P(OpeningFrame, IsTheDesignedSizeWhereItFitsElseTheFreeArea)
{
    const QRect frame = MainWindow::openingFrame(GetParam().available);
    EXPECT_EQ(frame, GetParam().expected);
    EXPECT_TRUE(GetParam().available.contains(frame));
}

// Where 1280 x 800 fits, it is centred: (1920 - 1280) / 2 = 320 and (1080 - 800) / 2 = 140. In
// 1366 x 740 the width fits but the height does not, so the whole area is taken, its y offset of
// 28 included. On the second screen the margins 80 and 50 are added to that screen's origin (1920,
// 0).
INSTANTIATE_TEST_SUITE_P(
    Screens, OpeningFrame,
    ::testing::Values(OpeningCase{"larger_screen_centres_it", QRect(0, 0, 1920, 1080), QRect(320, 140, 1280, 800)},
                      OpeningCase{"exact_fit", QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800)},
                      OpeningCase{"small_screen", QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768)},
                      OpeningCase{"wide_but_short_under_a_panel", QRect(0, 28, 1366, 740), QRect(0, 28, 1366, 740)},
                      OpeningCase{"second_screen_to_the_right", QRect(1920, 0, 1440, 900),
                                  QRect(1920 + 80, 50, 1280, 800)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(MainWindowWithApp, RunsAppInTheEngineViewAndKeepsItsOpeningFrame)
{
    EXPECT_EQ(_window->centralWidget(), _controller);
    EXPECT_EQ(_window->geometry(), MainWindow::openingFrame(_window->screen()->availableGeometry()));

    EXPECT_THAT(test::appScreenShown(_controller->rootView()),
                ::testing::AnyOf(QStringLiteral("Kestro POS"), QStringLiteral("kestroPosApp")));
    // QPixmapCache counts in kilobytes, so this is 150 MB.
    EXPECT_EQ(QPixmapCache::cacheLimit(), 150 * 1024);
}

TEST_F(MainWindowWithApp, PreferencesGoThroughTheChannelToTheHostsFileAndBack)
{
    ChannelPreferencesBackend backend(_controller->messenger());
    auto store = test::await(PreferencesStore::open(backend));
    test::await(store->setString(QStringLiteral("pos_terminal_name"), QStringLiteral("Till 2")));
    test::await(store->setInt(QStringLiteral("pos_location_id"), 7));
    test::await(
        store->setStringList(QStringLiteral("kestro_local_printers"), {QStringLiteral("a"), QStringLiteral("b")}));
    test::await(store->remove(QStringLiteral("pos_location_id")));

    const QString path = PreferencesPlugin::defaultFilePath();
    // The file holds a value as JSON text, so a string keeps its quotes there, while getString
    // below returns it without them.
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).value(QStringLiteral("pos_terminal_name")).toString(),
              QStringLiteral("\"Till 2\""));
    EXPECT_EQ(test::permissionsOf(path), test::ownerOnly);

    const auto reopened = test::await(PreferencesStore::open(backend));
    EXPECT_EQ(reopened->keys(), (QStringList{"kestro_local_printers", "pos_terminal_name"}));
    EXPECT_EQ(reopened->getString(QStringLiteral("pos_terminal_name")), QStringLiteral("Till 2"));
    EXPECT_EQ(reopened->getStringList(QStringLiteral("kestro_local_printers")), (QStringList{"a", "b"}));
}

TEST_F(MainWindowWithApp, ClosingTheWindowTakesAppsScreenWithIt)
{
    // A QPointer turns null when its widget is destroyed, so the last check can see the deletion
    // without touching freed memory.
    QPointer<QWidget> firstScreen = test::appScreen(_controller->rootView());
    ASSERT_FALSE(firstScreen.isNull());

    EXPECT_TRUE(_window->close());
    _window.reset();

    EXPECT_TRUE(firstScreen.isNull());
}
