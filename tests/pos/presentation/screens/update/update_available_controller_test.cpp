/*
 * Tests the controller behind the optional update dialog: the texts it shows, its download and its
 * snooze. launchDownload returns whether the dialog should close, so these tests need no widgets;
 * the links seen by the opener and the captured log show what happened on the way. The snooze is
 * checked in the preferences as well as through the version service, which runs on a fixed time.
 */
#include "pos/presentation/screens/update/update_available_controller.h"

#include "core/services/app_version_service.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"

#include "core/services/log_capture.h"
#include "pos/presentation/screens/update/fake_url_opener.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// A time that stands still, so the end of a snooze can be compared exactly.
constexpr qint64 nowMs = 1'750'000'000'000;

AppVersionManifest offer(const char* downloadUrl, const char* notes = "")
{
    AppVersionManifest manifest;
    manifest.latestVersion = QStringLiteral("2.4.0");
    manifest.minSupportedVersion = QStringLiteral("2.0.0");
    manifest.downloadUrl = QString::fromUtf8(downloadUrl);
    manifest.releaseNotes = QString::fromUtf8(notes);
    return manifest;
}

class UpdateAvailableControllerTest : public ::testing::Test {
protected:
    InMemoryPreferencesBackend _backend;
    // Opened on the backend above and passed below as a plain pointer, so these three members must
    // keep their order: the service is destroyed first, then the store, then the backend.
    std::unique_ptr<PreferencesStore> _preferences = test::await(PreferencesStore::open(_backend));
    AppVersionService _versions{nullptr, _preferences.get(), [] { return nowMs; }};
    test::FakeUrlOpener _opener;
};

} // namespace

TEST_F(UpdateAvailableControllerTest, ShowsTheOfferedVersionAndNotesOnlyWhenThereAreAny)
{
    // Notes of nothing but white space count as none. Otherwise the ends are trimmed and the line
    // break between the two sentences stays.
    const struct {
        const char* notes;
        std::optional<QString> shown;
    } cases[] = {
        {"", std::nullopt},
        {" \n\t ", std::nullopt},
        {"  Faster checkout.\nKitchen printing fixes.\n", QStringLiteral("Faster checkout.\nKitchen printing fixes.")},
    };
    for (const auto& testCase : cases) {
        const UpdateAvailableController controller(offer("https://dl.kestro.test/pos.pkg", testCase.notes),
                                                   _opener.client(), _versions);
        EXPECT_EQ(controller.versionText(), QStringLiteral("Version 2.4.0 is ready to install"));
        EXPECT_EQ(controller.releaseNotes(), testCase.shown) << testCase.notes;
    }
}

// "Update Now" closes the dialog once the desktop has answered, whatever it
// said; an empty link or a failure to open leaves it open.
TEST_F(UpdateAvailableControllerTest, UpdateNowClosesOnceTheDesktopAnswered)
{
    using Answer = test::FakeUrlOpener::Answer;
    // `closes` is the result expected from launchDownload. It is true even when the desktop
    // answers that it could not open the link, and false when the call fails or there is no link
    // to try.
    const struct {
        const char* name;
        const char* link;
        Answer answer;
        bool closes;
        QStringList opened;
    } cases[] = {
        {"opened, trimmed",
         "  https://dl.kestro.test/pos-2.4.0.pkg \n",
         Answer::opened,
         true,
         {"https://dl.kestro.test/pos-2.4.0.pkg"}},
        {"desktop could not open",
         "https://dl.kestro.test/pos.pkg",
         Answer::notOpened,
         true,
         {"https://dl.kestro.test/pos.pkg"}},
        {"opening failed", "https://dl.kestro.test/pos.pkg", Answer::fails, false, {"https://dl.kestro.test/pos.pkg"}},
        {"no link", "", Answer::opened, false, {}},
        {"blank link", "   ", Answer::opened, false, {}},
    };
    for (const auto& testCase : cases) {
        // A new opener for each case, not the fixture's, so the recorded links belong to this case
        // alone.
        test::FakeUrlOpener opener;
        opener.setAnswer(testCase.answer, QStringLiteral("no browser"));
        UpdateAvailableController controller(offer(testCase.link), opener.client(), _versions);
        // Made anew in each round, so the lines counted below come from this launch.
        const test::LogCapture log;

        EXPECT_EQ(test::await(controller.launchDownload()), testCase.closes) << testCase.name;

        EXPECT_EQ(opener.links(), testCase.opened) << testCase.name;
        // One warning is expected when the opener was asked and failed, and none otherwise:
        // "desktop could not open" is an answer, not an error, so it logs nothing.
        EXPECT_EQ(log.linesContaining(QStringLiteral("⚠️ [UpdateAvailableDialog]")).size(),
                  testCase.answer == Answer::fails && !testCase.opened.isEmpty() ? 1 : 0)
            << testCase.name;
    }
}

// Only https links are handed to the desktop; any other is an error while
// opening, and the dialog stays.
TEST_F(UpdateAvailableControllerTest, ALinkThatIsNotHttpsKeepsTheDialogOpen)
{
    test::RefusingUrlOpener opener;
    // Plain http is refused just as the file and javascript links are. The logged reason shows
    // that the scheme kept the dialog open, not a missing link, which would also return false.
    for (const char* link : {"http://dl.kestro.test/pos.pkg", "file:///tmp/pos.pkg", "javascript:alert(1)"}) {
        UpdateAvailableController controller(offer(link), opener.client(), _versions);
        const test::LogCapture log;

        EXPECT_FALSE(test::await(controller.launchDownload())) << link;
        EXPECT_EQ(log.linesContaining(QStringLiteral("link is not https")).size(), 1) << link;
    }
}

TEST_F(UpdateAvailableControllerTest, RemindMeTomorrowSnoozesTheOfferedVersionForADay)
{
    UpdateAvailableController controller(offer("https://dl.kestro.test/pos.pkg"), _opener.client(), _versions);

    test::await(controller.snooze());

    EXPECT_EQ(_preferences->getString(AppVersionService::snoozedVersionKey), QStringLiteral("2.4.0"));
    // A day is 24 * 60 * 60 * 1000 = 86'400'000 ms, so the snooze ends at 1'750'086'400'000.
    EXPECT_EQ(_preferences->getInt(AppVersionService::snoozedUntilKey), nowMs + 86'400'000);
    // The service's time is still nowMs, a full day before the end. The snooze holds for the
    // version it was made for, so a later 2.5.0 is offered at once.
    EXPECT_TRUE(test::await(_versions.isSnoozed(QStringLiteral("2.4.0"))));
    EXPECT_FALSE(test::await(_versions.isSnoozed(QStringLiteral("2.5.0"))));
    EXPECT_TRUE(_opener.links().isEmpty());
}
