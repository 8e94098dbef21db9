/*
 * Drives the register's root widget offscreen and checks which page tops its navigator as pairing,
 * sign-in, auto-lock, unpairing, the version policy and database damage change. A test prepares
 * the container, the scripted back end or the database, calls start() to build the root, then acts
 * through taps, keys, state holders or the test clock. Results arrive asynchronously, so the tests
 * wait on a change signal or run posted events before they look. Whatever the root must find when
 * it comes up, such as an override or a cached bootstrap, has to be in place before start().
 */
#include "pos/presentation/screens/root/kestro_pos_app.h"

#include "core/controls/kestro_text_field.h"
#include "core/storage/local_database_service.h"
#include "core/theme/app_theme.h"
#include "pos/presentation/components/damaged_data_banner.h"
#include "pos/presentation/components/error_box.h"
#include "pos/presentation/screens/root/kestro_pos_app_controller.h"
#include "pos/presentation/screens/root/screen_entries.h"
#include "pos/presentation/screens/root/shell_fixture.h"
#include "pos/presentation/screens/update/force_update_barrier_controller.h"
#include "pos/presentation/screens/update/force_update_barrier_screen.h"
#include "pos/presentation/screens/update/update_available_dialog.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/damaged_database.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/providers/shift_notifier.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_sync_service.h"
#include "support/await.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "support/wait_until.h"
#include "ui/dialog_route.h"
#include "ui/navigator.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>

using namespace std::chrono_literals;

namespace {

// The object name is what top() looks for, so it must match the name a test waits on. The widget
// has no parent yet; the caller takes it over.
QWidget* labelledPage(const char* objectName)
{
    auto* page = new QLabel(QString::fromLatin1(objectName));
    page->setObjectName(QString::fromLatin1(objectName));
    return page;
}

// What a screen's caller does with a dialog's answer: only a yes acts.
QCoro::Task<> askAndAct(QWidget* context, std::optional<bool>* answer, int* acted)
{
    *answer = co_await showDialog<bool>(context, new QLabel(QStringLiteral("Void this ticket?")));
    // A dialog closed without an answer leaves the optional empty, and value_or(false) counts that
    // as a no.
    if (answer->value_or(false)) {
        ++*acted;
    }
}

// The register's root over the real state holders, offscreen, with the pages
// of the register and the shift gate stood in for by labelled pages.
class KestroPosAppTest : public test::ShellFixture {
protected:
    // The overrides go in before start() hands the container to the root. Only these two entries
    // are replaced, so the pairing page, the PIN pad and the update screens are the real ones.
    KestroPosAppTest()
    {
        _container.overrideWith(registerScreenEntry, [](ProviderContainer&) {
            return std::make_unique<PageEntry>(
                PageEntry{[](ProviderContainer&) { return labelledPage("registerScreen"); }});
        });
        _container.overrideWith(shiftGateScreenEntry, [](ProviderContainer&) {
            return std::make_unique<PageEntry>(
                PageEntry{[](ProviderContainer&) { return labelledPage("shiftGateScreen"); }});
        });
    }

    // Kept apart from the constructor so that a test can first clear the tenant, queue rows,
    // damage the database or script replies.
    void start()
    {
        _app = std::make_unique<KestroPosApp>(_container);
        AppTheme::light().apply(*_app);
        _app->resize(1280, 800);
        _app->show();
        // Work posted while the root was built and shown runs here, so a test can look up the
        // first page straight after start().
        test::runPostedEvents();
    }

    Navigator& navigator() const { return _app->navigator(); }

    // The page of the top route when it is `name`, else null.
    QWidget* top(const char* name) const
    {
        Route* route = navigator().topRoute();
        // findChild searches the whole subtree, so the page may sit at any depth below the route.
        // An empty stack gives null as well.
        return route == nullptr ? nullptr : route->findChild<QWidget*>(QString::fromLatin1(name));
    }

    // Depth 1 is part of the condition: a new page pushed over an old one would otherwise pass,
    // although the old one could still be returned to.
    bool waitForOnlyPage(const char* name)
    {
        return test::waitUntil(&navigator(), &Navigator::stackChanged,
                               [this, name] { return navigator().depth() == 1 && top(name) != nullptr; });
    }

    // setText replaces what the field held, which lets a test fill the same form twice. The field
    // must exist under the form, as the lookup is used unchecked.
    static void type(QWidget* form, const char* field, const QString& text)
    {
        form->findChild<KestroTextField*>(QString::fromLatin1(field))->lineEdit()->setText(text);
    }

    // sendEvent delivers at once, so the key has been handled when this returns, and the event may
    // live on the stack. Only the press is sent, no release.
    static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      bool isAutoRepeat = false)
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, QString(), isAutoRepeat);
        QApplication::sendEvent(target, &down);
    }

    // The PIN pad loads the staff once its first frame is drawn.
    void waitForStaff()
    {
        // A failed ASSERT leaves only this helper, not the calling test, which runs on with the
        // failure recorded.
        AuthNotifier& auth = read(authProvider);
        ASSERT_TRUE(
            test::waitUntil(&auth, &NotifierBase::changed, [&auth] { return !auth.state().availableStaff.isEmpty(); }));
    }

    // The back end's staff list has landed: a load that lands later clears the
    // error shown on the pad.
    void waitForLiveStaff()
    {
        // Waits on the live flag, not on a filled list as waitForStaff() does: its caller has
        // cached a bootstrap, so a list alone would not show where it came from.
        AuthNotifier& auth = read(authProvider);
        ASSERT_TRUE(test::waitUntil(&auth, &NotifierBase::changed, [&auth] { return auth.state().isLiveBootstrap; }));
    }

    // Awaited by its outcome: the loading flag alone is also down before the
    // attempt has started.
    bool waitForFailedAttempt()
    {
        // The counter is compared with zero, so this serves for the first failure in a test only.
        // The result is returned so that the test itself can assert on it and stop.
        AuthNotifier& auth = read(authProvider);
        return test::waitUntil(&auth, &NotifierBase::changed,
                               [&auth] { return !auth.state().isLoading && auth.state().failedAttempts > 0; });
    }

    // Asks the repository itself rather than the count in the sync service's state, so it can
    // confirm that state independently.
    int pendingRows() { return test::await(read(outboxRepositoryProvider).getPendingCount()); }

    // isVisible() is true only when the widget and its ancestors are shown, so one that was built
    // but stays hidden is not counted.
    template <typename T> int shown() const
    {
        int count = 0;
        for (const T* widget : _app->findChildren<T*>()) {
            count += widget->isVisible() ? 1 : 0;
        }
        return count;
    }

    // Null until start(). As a member of the derived class it is destroyed before the inherited
    // container it was built over.
    std::unique_ptr<KestroPosApp> _app;
};

} // namespace

// A new terminal as its owner and then its cashier meet it.
TEST_F(KestroPosAppTest, PairingComesFirstThenThePinPadThenTheShiftGate)
{
    // The other tests find the fixture already paired and open on the PIN pad, so the tenant is
    // dropped before the root comes up.
    test::await(_config->clearTenantSession());
    start();
    QWidget* pairing = top("tenantSignInScreen");
    ASSERT_NE(pairing, nullptr);
    ASSERT_EQ(navigator().depth(), 1);

    // A full host name in place of a bare subdomain has to be stopped by the form itself: the
    // error shows on the field and no request leaves, so the login and password go nowhere.
    type(pairing, "subdomainField", QStringLiteral("karahicorner.evil.test"));
    type(pairing, "loginField", QStringLiteral("owner@karahicorner.test"));
    type(pairing, "passwordField", QStringLiteral("devpass123"));
    test::tap(pairing->findChild<QWidget*>(QStringLiteral("pairRegisterButton")));
    test::runPostedEvents();
    EXPECT_EQ(pairing->findChild<KestroTextField*>(QStringLiteral("subdomainField"))->errorText(),
              QStringLiteral("Enter a valid restaurant subdomain"));
    EXPECT_TRUE(_backend.requests().isEmpty());

    // The same fields again, now with stray blanks. The request checked below must carry all three
    // values trimmed, the password included.
    type(pairing, "subdomainField", QStringLiteral("  karahicorner "));
    type(pairing, "loginField", QStringLiteral(" owner@karahicorner.test  "));
    type(pairing, "passwordField", QStringLiteral("  devpass123 "));
    test::tap(pairing->findChild<QWidget*>(QStringLiteral("pairRegisterButton")));
    ASSERT_TRUE(waitForOnlyPage("pinPadScreen"));

    const auto logins = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/login"));
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].json().at("login"), "owner@karahicorner.test");
    EXPECT_EQ(logins[0].json().at("password"), "devpass123");
    // The trailing dot pins the end of the trimmed subdomain and leaves the domain after it open.
    EXPECT_TRUE(logins[0].headers.value(QStringLiteral("x-tenant-host")).startsWith(QStringLiteral("karahicorner.")));

    QWidget* pinPad = top("pinPadScreen");
    // Read only after the pairing: the holders are rebuilt for the new tenant, so a reference
    // taken earlier could be stale.
    AuthNotifier& auth = read(authProvider);
    ASSERT_TRUE(
        test::waitUntil(&auth, &NotifierBase::changed, [&auth] { return !auth.state().availableStaff.isEmpty(); }));
    // Gives the pad its turn to build the avatars for the list that has just landed.
    test::runPostedEvents();
    for (const char* avatar : {"staffAvatar_7", "staffAvatar_8", "staffAvatar_3"}) {
        EXPECT_NE(pinPad->findChild<QWidget*>(QString::fromLatin1(avatar)), nullptr) << avatar;
    }

    // Bilal, first in the list, types 1234: a keypad digit, and a held key entered once.
    press(pinPad, Qt::Key_1);
    press(pinPad, Qt::Key_2, Qt::KeypadModifier);
    // Only this event carries the auto-repeat flag. If the pad took it as a digit, the PIN checked
    // below would read 1223 instead of 123.
    press(pinPad, Qt::Key_2, Qt::KeypadModifier, true);
    press(pinPad, Qt::Key_3);
    EXPECT_EQ(auth.state().enteredPin, QStringLiteral("123"));
    // The fourth digit submits the PIN; no confirming key is pressed.
    press(pinPad, Qt::Key_4);
    ASSERT_TRUE(waitForOnlyPage("shiftGateScreen")); // the seed has no shift open

    // The holders rebuilt for the new tenant are the ones the auto-lock follows.
    _clock.advance(300s);
    EXPECT_TRUE(waitForOnlyPage("pinPadScreen")) << "the seed's idle time locks a register paired in this run";
}

TEST_F(KestroPosAppTest, ASignInWithAnOpenShiftLeadsToTheRegister)
{
    // No PIN pad exists yet to load the staff, and signIn() can only select a member from a loaded
    // list.
    test::await(read(authProvider).loadStaff());
    signIn(7, bilalPin);
    ASSERT_TRUE(test::await(read(shiftProvider).openShift(5000)));
    // Locking ends the sign-in but leaves the shift open, so the root starts on the PIN pad and
    // the next sign-in can pass over the shift gate.
    read(authProvider).lockRegister();
    start();

    QWidget* pinPad = top("pinPadScreen");
    ASSERT_NE(pinPad, nullptr);
    for (const int key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4}) {
        press(pinPad, key);
    }
    EXPECT_TRUE(waitForOnlyPage("registerScreen"));
}

// A refusal by the back end is a failed attempt, never an offline sign-in.
TEST_F(KestroPosAppTest, APinRefusedWith403ShowsTheRefusal)
{
    _backend.setReply(
        QStringLiteral("POST"), QStringLiteral("/auth/pin"),
        test::ScriptedReply{
            .status = 403,
            .body = Json{{"success", false}, {"code", "STAFF_SUSPENDED"}, {"message", "Staff account suspended."}}});
    // With a bootstrap in the cache, the empty session checked below shows that cached data did
    // not let the refused PIN through.
    cacheSeedBootstrap();
    start();
    QWidget* pinPad = top("pinPadScreen");
    waitForLiveStaff();

    for (const int key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4}) {
        press(pinPad, key);
    }
    ASSERT_TRUE(waitForFailedAttempt());

    auto* error = pinPad->findChild<ErrorBox*>(QStringLiteral("pinError"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->message(), QStringLiteral("Staff account suspended."));
    EXPECT_FALSE(read(authProvider).state().session.has_value());
    EXPECT_NE(top("pinPadScreen"), nullptr);
}

TEST_F(KestroPosAppTest, UnpairingWaitsForQueuedOfflineWork)
{
    test::await(read(outboxRepositoryProvider)
                    .enqueue(QStringLiteral("shift_open"), QStringLiteral("shift_uuid_1741500000000"),
                             Json{{"user_id", 7},
                                  {"user_name", "Bilal Ahmed"},
                                  {"opening_float", 5000.0},
                                  {"notes", nullptr},
                                  {"opened_at", "2025-03-09T09:00:00.000"}}));
    start();
    auto unpair = [this] {
        test::tap(top("pinPadScreen")->findChild<QWidget*>(QStringLiteral("signOutButton")));
        test::runPostedEvents();
        // The first tap puts a dialog on the stack, so the button is looked up on the route that
        // is on top now, after the posted events have run.
        test::tap(navigator().topRoute()->findChild<QWidget*>(QStringLiteral("unpairConfirmButton")));
        test::runPostedEvents();
    };

    unpair();
    // The database answers in turn: once this count is back, the screen's is too.
    EXPECT_EQ(pendingRows(), 1);
    // The screen's count is back, but what it does with it may still be posted work; that has to
    // run before the notice can be found.
    test::runPostedEvents();
    ASSERT_NE(top("pinPadScreen"), nullptr);
    const auto notices = _app->findChildren<SnackBar*>();
    ASSERT_FALSE(notices.isEmpty());
    // Earlier notices may still be children of the root, so the last one is checked. The 1 in its
    // text is the row queued above.
    EXPECT_TRUE(notices.last()->findChild<QLabel*>()->text().startsWith(
        QStringLiteral("Cannot sign out: 1 offline record(s) pending sync. Please reconnect")));
    EXPECT_TRUE(_config->hasTenant());

    // Back online, the drain sends the row (a pass may already be running).
    OutboxSyncService& sync = read(outboxSyncServiceProvider);
    test::await(sync.syncPendingOutbox());
    // The call above need not be the pass that sends the row, so the test relies on the service
    // being idle with a count of zero.
    ASSERT_TRUE(test::waitUntil(&sync, &NotifierBase::changed,
                                [&sync] { return !sync.state().isSyncing && sync.state().pendingCount == 0; }));
    EXPECT_EQ(pendingRows(), 0);

    // The same two taps as before; with the queue empty they now go through and the tenant is
    // dropped.
    unpair();
    EXPECT_TRUE(waitForOnlyPage("tenantSignInScreen"));
    EXPECT_FALSE(_config->hasTenant());
}

// Every tick of the lockout changes the sign-in state and checks the version
// again; the offer is shown once all the same.
TEST_F(KestroPosAppTest, ALockoutTickingWithAnOptionalUpdateShowsOnePrompt)
{
    // The running version is 1.0.0: above the minimum of 0.0.0 and below the latest 9.0.0, so the
    // update is offered but not forced.
    serveVersionPolicy("0.0.0", "9.0.0");
    start();
    waitForStaff();
    // Five wrong PINs start the lockout. signIn() returns only once an attempt has ended, so the
    // tries do not overlap.
    for (int attempt = 0; attempt < 5; ++attempt) {
        signIn(7, QStringLiteral("0000"));
    }
    // Without a running lockout the ticks below would change nothing and the test would prove
    // nothing.
    ASSERT_GT(read(authProvider).state().lockoutSecondsRemaining, 0);

    // One second at a time, with events run in between, so that each tick makes its own state
    // change; a single jump of five seconds could hide a repeated prompt.
    for (int tick = 0; tick < 5; ++tick) {
        _clock.advance(1s);
        test::runPostedEvents();
    }

    EXPECT_EQ(shown<UpdateAvailableDialog>(), 1);
}

TEST_F(KestroPosAppTest, TheAutoLockAnswersAnOpenDialogWithNoneAndKeepsTheTicket)
{
    start();
    waitForStaff();
    signIn(7, bilalPin);
    ASSERT_TRUE(waitForOnlyPage("shiftGateScreen"));
    read(cartProvider).addItem(test::karahi);
    // Starts as a yes, so the empty value checked at the end can only have been written when the
    // dialog closed.
    std::optional<bool> answer = true;
    int acted = 0;
    // The task is kept and not awaited yet: it runs up to the open dialog and suspends there,
    // hence the depth of 2. It writes through pointers to these locals, so it must finish before
    // they go.
    auto asking = askAndAct(top("shiftGateScreen"), &answer, &acted);
    ASSERT_EQ(navigator().depth(), 2);

    _clock.advance(300s);
    // Nobody taps the dialog, so the answer that lets this task finish has to come from the lock.
    test::await(std::move(asking));

    EXPECT_TRUE(waitForOnlyPage("pinPadScreen"));
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(acted, 0);
    // The lock ends the session but not the sale: the karahi added before it is still in the cart.
    EXPECT_FALSE(read(cartProvider).state().isEmpty());
    EXPECT_FALSE(read(authProvider).state().session.has_value());
}

TEST_F(KestroPosAppTest, AMandatoryUpdateWaitsForAnEmptyCartThenStandsAlone)
{
    // The queued row gives the barrier's counter something to show; it is the 1 awaited further
    // down.
    test::await(read(outboxRepositoryProvider)
                    .enqueue(QStringLiteral("cash_drop"), QStringLiteral("drop_1"), Json{{"amount", 500}}));
    start();
    waitForStaff();
    signIn(7, bilalPin);
    ASSERT_TRUE(waitForOnlyPage("shiftGateScreen"));
    read(cartProvider).addItem(test::karahi);

    // The minimum of 9.0.0 is now above the running 1.0.0, which makes the update mandatory. The
    // new reply has no effect until a bootstrap is fetched, which the staff load does.
    serveVersionPolicy("9.0.0", "9.0.0");
    test::await(read(authProvider).loadStaff());
    test::runPostedEvents();
    EXPECT_EQ(shown<ForceUpdateBarrierScreen>(), 0);
    EXPECT_NE(top("shiftGateScreen"), nullptr);

    // Emptying the cart is the only trigger here; no further bootstrap is loaded before the
    // barrier is expected.
    read(cartProvider).clearCart();
    ASSERT_TRUE(waitForOnlyPage("forceUpdateBarrier"));
    QWidget* barrier = top("forceUpdateBarrier");
    auto* pill = barrier->findChild<QLabel*>(QStringLiteral("pendingOutboxText"));
    auto* counter = barrier->findChild<ForceUpdateBarrierController*>();
    // The count reaches the label some time after the barrier is up, so the text is waited for.
    ASSERT_TRUE(test::waitUntil(counter, &NotifierBase::changed, [pill] { return pill->text().startsWith(u'1'); }))
        << pill->text().toStdString();

    // Keys go to the focused widget, as a real press would. One that it ignores travels up through
    // its parents, so a handler higher up gets its chance to close the barrier.
    press(QApplication::focusWidget(), Qt::Key_Escape);
    press(QApplication::focusWidget(), Qt::Key_Back);
    test::runPostedEvents();
    EXPECT_EQ(navigator().depth(), 1);
    // Comparing the pointers shows that it is the same barrier, not one closed and built again.
    EXPECT_EQ(top("forceUpdateBarrier"), barrier);
}

struct DatabaseAtStart {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    bool isDamaged;
    bool isCheckedBeforeTheRoot; // else the check's verdict arrives while the root is up
};

// GoogleTest finds this by argument lookup and prints the name; otherwise it would dump the
// struct's bytes.
void PrintTo(const DatabaseAtStart& database, std::ostream* out)
{
    *out << database.name;
}

class DamagedDataWarning : public KestroPosAppTest, public ::testing::WithParamInterface<DatabaseAtStart> { };

// Damage is told over every screen for as long as the check reports it,
// whether it was found before the root came up or after.
TEST_P(DamagedDataWarning, ShowsOnlyWhileTheCheckReportsDamage)
{
    const DatabaseAtStart& database = GetParam();
    if (database.isDamaged) {
        // A separate service does the damage and is gone at the end of the block, before the
        // checks below. The path must be that of the register's own database file.
        LocalDatabaseService writer;
        test::breakTheCatalogue(writer, _folder.appDataPath() + QStringLiteral("/databases/kestro_pos_local.db"));
    }
    LocalDatabaseService& local = read(localDatabaseServiceProvider);
    if (database.isCheckedBeforeTheRoot) {
        test::openAndCheck(local);
    }
    start();
    // In this order the banner cannot pick the verdict up as the root is built; it has to follow
    // the change.
    if (!database.isCheckedBeforeTheRoot) {
        test::openAndCheck(local);
    }

    // The banner is there in every case and only its visibility differs, so its text can be
    // checked for the intact database too.
    auto* banner = _app->findChild<QWidget*>(QStringLiteral("damagedDataBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->isVisible(), database.isDamaged);
    EXPECT_EQ(banner->findChild<QLabel*>(QStringLiteral("damagedDataBannerText"))->text(),
              QStringLiteral("Local data on this register is damaged. Keep this register running and call support "
                             "before closing the day."));
}

INSTANTIATE_TEST_SUITE_P(Database, DamagedDataWarning,
                         ::testing::Values(DatabaseAtStart{"intact", false, false},
                                           DatabaseAtStart{"damaged_before_the_root", true, true},
                                           DatabaseAtStart{"damaged_after_the_root", true, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });
