/*
 * Tests the optional update dialog as a route over a register page. UpdateAvailableDialog::show
 * returns a task that ends when the dialog has closed; the fixture keeps it in `closed`, and a
 * test taps a button and then awaits it. The navigator's depth, the opener's links and the snooze
 * state show which way the dialog was left.
 */
#include "pos/presentation/screens/update/update_available_dialog.h"

#include "core/controls/kestro_async_button.h"
#include "core/services/app_version_service.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include "pos/presentation/screens/update/fake_url_opener.h"
#include "support/await.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

AppVersionManifest offerWithNotes(const char* notes)
{
    AppVersionManifest manifest;
    manifest.latestVersion = QStringLiteral("2.4.0");
    manifest.minSupportedVersion = QStringLiteral("2.0.0");
    manifest.downloadUrl = QStringLiteral("https://dl.kestro.test/pos.pkg");
    manifest.releaseNotes = QString::fromUtf8(notes);
    return manifest;
}

class UpdateAvailableDialogTest : public ::testing::Test {
protected:
    UpdateAvailableDialogTest()
    {
        navigator.resize(1024, 700);
        navigator.push(new PageRoute(new QLabel(QStringLiteral("register"))));
        navigator.show();
    }

    // Opens the dialog; `closed` completes when it has closed.
    UpdateAvailableDialog* open(const char* notes = "")
    {
        // The task is kept, not awaited: it ends only with the dialog, so awaiting it here would
        // never return. A second open() puts a new task in place of the old one.
        closed.emplace(UpdateAvailableDialog::show(&navigator, offerWithNotes(notes), opener.client(), versions));
        // The top route's: a dialog closed before may still wait for deletion.
        return navigator.topRoute()->findChild<UpdateAvailableDialog*>(QStringLiteral("updateAvailableDialog"));
    }

    // Depth 1 is the register page alone; an open dialog makes it 2.
    bool isClosed() const { return navigator.depth() == 1; }

    static KestroAsyncButton* button(QWidget* dialog, const char* name)
    {
        return dialog->findChild<KestroAsyncButton*>(QString::fromLatin1(name));
    }

    InMemoryPreferencesBackend backend;
    std::unique_ptr<PreferencesStore> preferences = test::await(PreferencesStore::open(backend));
    // Holds a plain pointer to the store above, so it must be declared after it. No time function
    // is passed here, unlike in the controller's test, so these tests ask just whether a version
    // is snoozed and not until when.
    AppVersionService versions{nullptr, preferences.get()};
    test::FakeUrlOpener opener;
    Navigator navigator;
    std::optional<QCoro::Task<>> closed;
};

} // namespace

TEST_F(UpdateAvailableDialogTest, ShowsTheOfferAtMost440WideAndTheNotesOnlyWhenThereAreAny)
{
    UpdateAvailableDialog* withoutNotes = open();
    ASSERT_NE(withoutNotes, nullptr);
    EXPECT_EQ(withoutNotes->findChild<QLabel*>(QStringLiteral("updateTitle"))->text(),
              QStringLiteral("Update Available"));
    EXPECT_EQ(withoutNotes->findChild<QLabel*>(QStringLiteral("updateVersion"))->text(),
              QStringLiteral("Version 2.4.0 is ready to install"));
    EXPECT_EQ(withoutNotes->findChild<QWidget*>(QStringLiteral("releaseNotesPanel")), nullptr);
    // The navigator is 1024 wide, so the dialog's own limit sets this width and not the window.
    EXPECT_EQ(withoutNotes->width(), 440);
    // Closed from outside, without a button; the task must end in this case too, or the await
    // below would hang.
    navigator.pop();
    test::await(std::move(*closed));

    const QString longNotes = QStringLiteral("Faster checkout and kitchen printing fixes.\n").repeated(30);
    // qPrintable's buffer lives until the end of this statement, which is enough because
    // offerWithNotes copies the text into a QString.
    UpdateAvailableDialog* withNotes = open(qPrintable(longNotes));
    auto* notes = withNotes->findChild<QScrollArea*>(QStringLiteral("releaseNotesScroll"));
    ASSERT_NE(notes, nullptr);
    // Thirty lines need more than 140 pixels, so the area stops at its limit while the widget
    // inside it keeps its full height.
    EXPECT_LE(notes->height(), 140);
    EXPECT_GT(notes->widget()->height(), notes->height()); // the rest scrolls
    EXPECT_EQ(withNotes->width(), 440);
}

TEST_F(UpdateAvailableDialogTest, UpdateNowOpensTheLinkAndCloses)
{
    UpdateAvailableDialog* dialog = open();
    test::tap(button(dialog, "updateNowButton"));
    test::await(std::move(*closed));

    EXPECT_TRUE(isClosed());
    EXPECT_EQ(opener.links(), QStringList{"https://dl.kestro.test/pos.pkg"});
    // Going to the download must not count as a snooze, so the same version can be offered again.
    EXPECT_FALSE(test::await(versions.isSnoozed(QStringLiteral("2.4.0"))));
}

TEST_F(UpdateAvailableDialogTest, AFailureToOpenTheLinkKeepsTheDialog)
{
    opener.setAnswer(test::FakeUrlOpener::Answer::fails, QStringLiteral("no default browser"));
    UpdateAvailableDialog* dialog = open();

    test::tap(button(dialog, "updateNowButton"));
    // `closed` cannot be awaited here, as it does not end while the dialog is open. Running the
    // pending events gives a wrong close its chance to happen before the checks.
    test::runPostedEvents();

    EXPECT_FALSE(isClosed());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(UpdateAvailableDialogTest, RemindMeTomorrowSnoozesAndCloses)
{
    UpdateAvailableDialog* dialog = open();
    test::tap(button(dialog, "remindLaterButton"));
    test::await(std::move(*closed));

    EXPECT_TRUE(isClosed());
    // The dialog closes only after the snooze is stored, so it can be read as soon as `closed` has
    // ended.
    EXPECT_TRUE(test::await(versions.isSnoozed(QStringLiteral("2.4.0"))));
    EXPECT_TRUE(opener.links().isEmpty());
}

TEST_F(UpdateAvailableDialogTest, ATapBesideTheDialogClosesItWithoutSnoozing)
{
    open();
    test::tap(navigator.topRoute()); // the middle of the barrier lies under the dialog...
    EXPECT_FALSE(isClosed());
    // A point surely outside the dialog: 440 wide and covering the middle at x = 512, it cannot
    // begin left of 512 - 440 = 72. The press is sent straight to the route, so its position alone
    // decides.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), navigator.mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(navigator.topRoute(), &press); // ...its corner does not
    test::await(std::move(*closed));

    EXPECT_TRUE(isClosed());
    EXPECT_FALSE(test::await(versions.isSnoozed(QStringLiteral("2.4.0"))));
}
