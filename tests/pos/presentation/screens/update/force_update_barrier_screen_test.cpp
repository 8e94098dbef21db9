/*
 * Tests the barrier screen inside a real Navigator, with its count read from a real outbox
 * database in a temporary folder. A test shows the barrier through the fixture, which replaces the
 * register page, then finds labels and buttons by object name. The count arrives from another
 * thread, so it has to be waited for, while the title, version and notes can be read at once.
 */
#include "pos/presentation/screens/update/force_update_barrier_screen.h"

#include "core/controls/kestro_async_button.h"
#include "core/storage/db.h"
#include "core/storage/local_database_service.h"
#include "pos/repositories/outbox_repository.h"
#include "ui/navigator.h"
#include "ui/page_route.h"
#include "ui/snack_bar.h"

#include "pos/presentation/screens/update/fake_url_opener.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "support/temp_app_folder.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

AppVersionManifest requirement(const char* notes)
{
    AppVersionManifest manifest;
    manifest.latestVersion = QStringLiteral("2.6.0");
    manifest.minSupportedVersion = QStringLiteral("2.4.0");
    manifest.downloadUrl = QStringLiteral("https://dl.kestro.test/pos.pkg");
    manifest.releaseNotes = QString::fromUtf8(notes);
    manifest.forceUpdate = true;
    return manifest;
}

// Counts the key presses that reach the object it watches.
class KeySpy : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        presses += event->type() == QEvent::KeyPress ? 1 : 0;
        // The base filter returns false, so the event still goes on to the watched object; the spy
        // counts and blocks nothing.
        return QObject::eventFilter(watched, event);
    }
};

class ForceUpdateBarrierScreenTest : public ::testing::Test {
protected:
    ForceUpdateBarrierScreenTest()
    {
        navigator.resize(1024, 700);
        // A page for the barrier to replace: a depth of 1 afterwards shows that this one is gone
        // and not merely covered.
        navigator.push(new PageRoute(new QLabel(QStringLiteral("register"))));
        navigator.show();
    }

    ~ForceUpdateBarrierScreenTest() override
    {
        // Each barrier reads the count on the database's one worker: a last job
        // behind those reads lets them finish before the database goes.
        test::await(database.run(database, [](Db&) {}));
    }

    ForceUpdateBarrierScreen* showBarrier(const char* notes = "")
    {
        // The count function captures the fixture and runs later, so the outbox must still exist
        // whenever a barrier reads it.
        auto* barrier = new ForceUpdateBarrierScreen(
            requirement(notes), opener.client(), [this] { return outbox.getPendingCount(); }, clock);
        navigator.pushAndRemoveAll(new PageRoute(barrier));
        return barrier;
    }

    static QString text(QWidget* screen, const char* name)
    {
        // The label must exist, because the result is used without a null check. Parts that may be
        // absent, such as the notes panel, are looked up with findChild in the tests.
        return screen->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    // The order matters, as members are destroyed from the last to the first: the navigator goes
    // first with the screens in it, then the clock, opener and outbox they were given, then the
    // database and at last the folder.
    test::TempAppFolder folder;
    LocalDatabaseService database;
    OutboxRepository outbox{database};
    test::FakeUrlOpener opener;
    test::ManualClock clock{QDateTime(QDate(2025, 3, 9), QTime(10, 0))};
    Navigator navigator;
};

} // namespace

TEST_F(ForceUpdateBarrierScreenTest, ShowsTheRequiredVersionAndTheNotesUnderTheirHeading)
{
    ForceUpdateBarrierScreen* barrier = showBarrier("Card terminal support.");
    EXPECT_EQ(text(barrier, "forceUpdateTitle"), QStringLiteral("Mandatory Update Required"));
    EXPECT_EQ(text(barrier, "forceUpdateRequirement"),
              QStringLiteral("Kestro POS requires version 2.4.0 to stay compatible with the restaurant cloud."));
    EXPECT_EQ(text(barrier, "releaseNotes"), QStringLiteral("Card terminal support."));
    ASSERT_NE(barrier->findChild<QWidget*>(QStringLiteral("releaseNotesPanel")), nullptr);

    // This replaces the first barrier, so `barrier` must not be used from here on.
    ForceUpdateBarrierScreen* withoutNotes = showBarrier();
    EXPECT_EQ(withoutNotes->findChild<QWidget*>(QStringLiteral("releaseNotesPanel")), nullptr);
}

// Only rows still waiting count: pending and failed ones, of every kind.
TEST_F(ForceUpdateBarrierScreenTest, ThePillCountsTheOutboxRowsStillWaiting)
{
    // Four rows go in, one is then synced and one failed. The failed row and the two untouched
    // ones remain, so the pill must say 4 - 1 = 3.
    for (const char* key : {"ord-1", "ord-2", "drop-1", "ord-3"}) {
        test::await(outbox.enqueue(QStringLiteral("order_create"), QString::fromLatin1(key), Json::object()));
    }
    test::await(outbox.markStatus(QStringLiteral("ord-1"), QStringLiteral("synced")));
    test::await(outbox.markStatus(QStringLiteral("ord-2"), QStringLiteral("failed"), QStringLiteral("timeout")));

    ForceUpdateBarrierScreen* barrier = showBarrier();
    // Read on the database's worker: the count arrives in its own time.
    auto* controller = barrier->findChild<ForceUpdateBarrierController*>();
    // Waits on the controller's change signal and compares the label's text; on a timeout the
    // message prints the text last shown.
    EXPECT_TRUE(test::waitUntil(controller, &NotifierBase::changed, [&] {
        return text(barrier, "pendingOutboxText") == QStringLiteral("3 offline orders safely preserved on device");
    })) << text(barrier, "pendingOutboxText").toStdString();
}

TEST_F(ForceUpdateBarrierScreenTest, EscapeAndBackLeaveTheBarrierWhereItIs)
{
    ForceUpdateBarrierScreen* barrier = showBarrier();
    test::runPostedEvents();                              // shown
    EXPECT_EQ(barrier->window()->focusWidget(), barrier); // keys reach the barrier first
    KeySpy spy;
    // Qt passes a key press that a widget does not accept on to its parent. The route lies above
    // the barrier, so a press that slipped through would be counted here.
    navigator.topRoute()->installEventFilter(&spy);
    auto* download = barrier->findChild<KestroAsyncButton*>(QStringLiteral("downloadUpdateButton"));

    // Both keys go to the barrier itself and to its button, which may hold the focus instead: four
    // presses, and each must end as accepted.
    for (QWidget* target : {static_cast<QWidget*>(barrier), static_cast<QWidget*>(download)}) {
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Back}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            EXPECT_TRUE(press.isAccepted());
        }
    }
    // A close might only have been posted, so pending events run before the depth is checked.
    test::runPostedEvents();

    EXPECT_EQ(spy.presses, 0);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_TRUE(barrier->isVisible());
}

TEST_F(ForceUpdateBarrierScreenTest, ADownloadThatCannotOpenSaysSoAndTheBarrierStays)
{
    opener.setAnswer(test::FakeUrlOpener::Answer::notOpened);
    ForceUpdateBarrierScreen* barrier = showBarrier();

    test::tap(barrier->findChild<KestroAsyncButton*>(QStringLiteral("downloadUpdateButton")));

    // Searched from the navigator, since the notice need not be a child of the barrier.
    const QList<QLabel*> notices = navigator.findChildren<QLabel*>(QStringLiteral("snackBarMessage"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first()->text(),
              QStringLiteral("Could not open download URL. Please check internet connection."));
    EXPECT_EQ(opener.links(), QStringList{"https://dl.kestro.test/pos.pkg"});
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_TRUE(barrier->isVisible());
}
