/*
 * Runs the app controller against the shell fixture's notifiers, version service and clock, and
 * records what it emits or calls: update offers, barriers, locks and wake-lock syncs. The
 * controller reacts to changes made after it is built, so whatever a test does before
 * makeController is the starting state, and what follows is the event under test. Version checks
 * finish through posted events, so tests that load or select staff call settleChecks before they
 * count results. The lock is driven by advancing the fixture's clock, without real waiting.
 */
#include "pos/presentation/screens/root/kestro_pos_app_controller.h"

#include "core/storage/in_memory_credential_store.h"
#include "pos/presentation/screens/root/shell_fixture.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/database_health_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/providers/shift_notifier.h"
#include "support/await.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Takes the list and the flag as parameters, which are copied into the coroutine frame, so nothing
// here depends on the lambda that makes the call.
QCoro::Task<> recordWakeLock(QList<bool>* calls, bool shiftActive)
{
    calls->append(shiftActive);
    // Makes the function a coroutine, so it yields a finished task without building one by hand.
    co_return;
}

// GoogleTest creates a new fixture object for each test, so the recorded lists start empty and
// locks starts at 0.
class KestroPosAppControllerTest : public test::ShellFixture {
protected:
    // Without an argument the controller gets the fixture's own config. The caller keeps ownership
    // of one passed in. The callbacks capture this, so the controller must not outlive the
    // fixture; the tests hold it in a local.
    std::unique_ptr<KestroPosAppController> makeController(TerminalConfigService* config = nullptr)
    {
        auto controller = std::make_unique<KestroPosAppController>(
            KestroPosAppController::Collaborators{
                .auth = read(authProvider),
                .cart = read(cartProvider),
                .shift = read(shiftProvider),
                .settings = read(posSettingsProvider),
                .versions = _versions,
                .config = config != nullptr ? *config : *_config,
                .databaseHealth = read(databaseHealthProvider),
                .syncWakeLock = [this](bool shiftActive) { return recordWakeLock(&wakeLockCalls, shiftActive); },
            },
            _clock);
        // Connected once the constructor has returned, so these lists hold only what is emitted
        // later.
        QObject::connect(controller.get(), &KestroPosAppController::optionalUpdateDue,
                         [this](const AppVersionManifest& manifest) { optionalOffers.append(manifest); });
        QObject::connect(controller.get(), &KestroPosAppController::mandatoryUpdateDue,
                         [this](const AppVersionManifest& manifest) { barriers.append(manifest); });
        QObject::connect(controller.get(), &KestroPosAppController::locked, [this] { ++locks; });
        return controller;
    }

    // The staff list loaded from the back end: a live bootstrap.
    AuthNotifier& loadedAuth()
    {
        AuthNotifier& auth = read(authProvider);
        test::await(auth.loadStaff());
        return auth;
    }

    // Lets every version check started so far finish.
    void settleChecks() { test::runPostedEvents(); }

    // One entry for each sync, in call order, holding the flag passed. Comparing the whole list
    // therefore also checks the number of calls.
    QList<bool> wakeLockCalls;
    QList<AppVersionManifest> optionalOffers;
    QList<AppVersionManifest> barriers;
    int locks = 0;
};

} // namespace

TEST_F(KestroPosAppControllerTest, HomeIsPairingUntilAUsableDeviceTokenIsStored)
{
    const struct {
        const char* name;
        std::optional<QString> deviceToken;
        KestroPosAppController::Home home;
    } cases[] = {
        {"none stored", std::nullopt, KestroPosAppController::Home::pairing},
        {"an empty one", QString(), KestroPosAppController::Home::pairing},
        {"a stored one", QStringLiteral("dvt_karahicorner_7f3a91c2"), KestroPosAppController::Home::pinPad},
    };
    for (const auto& testCase : cases) {
        // New for each case, so a token stored by one case cannot reach the next.
        InMemoryCredentialStore credentials;
        if (testCase.deviceToken) {
            test::await(credentials.write(QStringLiteral("pos_device_token"), *testCase.deviceToken));
        }
        auto config = test::await(TerminalConfigService::create(*_preferences, credentials));
        // The controller is a temporary that is gone at the end of this statement, before config
        // and credentials are destroyed.
        EXPECT_EQ(makeController(config.get())->home(), testCase.home) << testCase.name;
    }
}

// What holds when the root starts is where the listeners start from: a
// mandatory policy already held is checked at the next change of the sign-in
// state, the shift as found is synced after the first frame and not before.
TEST_F(KestroPosAppControllerTest, TheListenersActOnChangesNeverOnTheFirstValue)
{
    serveVersionPolicy("9.0.0", "9.0.0");
    AuthNotifier& auth = loadedAuth();
    ASSERT_TRUE(auth.state().isLiveBootstrap);

    const auto controller = makeController();
    // Run although nothing is expected, so that a check wrongly started by the constructor would
    // have time to show up.
    settleChecks();
    EXPECT_EQ(barriers.size(), 0);
    EXPECT_TRUE(wakeLockCalls.isEmpty());

    test::await(controller->afterFirstFrame());
    // No shift is open, so the single sync passes false.
    EXPECT_EQ(wakeLockCalls, QList<bool>{false});

    // Changes the sign-in state without a new load, which is enough to start the check against the
    // policy already held.
    auth.selectStaff(auth.state().availableStaff.at(1));
    settleChecks();
    EXPECT_EQ(barriers.size(), 1);
}

// A plain function pointer is enough because the lambdas below capture nothing; they get what they
// act on as arguments.
struct ParkedEnding {
    const char* name;
    void (*end)(AuthNotifier& auth, CartNotifier& cart);
};

class ParkedMandatoryUpdate : public KestroPosAppControllerTest, public ::testing::WithParamInterface<ParkedEnding> { };

TEST_P(ParkedMandatoryUpdate, WaitsWhileTheTicketHasLinesAndShowsWhenItEnds)
{
    loadedAuth();
    signIn(7, bilalPin);
    CartNotifier& cart = read(cartProvider);
    // The line must be on the ticket before the policy arrives, otherwise the barrier would be due
    // at once.
    cart.addItem(test::karahi);
    const auto controller = makeController();

    serveVersionPolicy("9.0.0", "9.0.0");
    AuthNotifier& auth = loadedAuth(); // a live bootstrap with the policy: a change of the sign-in state
    settleChecks();
    EXPECT_EQ(barriers.size(), 0);
    // Shows that the update was found and held back, so the zero above does not just mean that no
    // check ran.
    ASSERT_TRUE(_versions.pendingMandatoryUpdate().has_value());

    GetParam().end(auth, cart);

    // No settleChecks in between: the barrier must have been emitted by the time the ending
    // returns. The assertion is fatal because the next line reads element 0.
    ASSERT_EQ(barriers.size(), 1);
    EXPECT_EQ(barriers.at(0).minSupportedVersion, QStringLiteral("9.0.0"));
    EXPECT_FALSE(_versions.pendingMandatoryUpdate().has_value());
}

// The result becomes part of the test's name, so each ending needs a unique name made of letters,
// digits or underscores.
std::string endingName(const ::testing::TestParamInfo<ParkedEnding>& ending)
{
    return ending.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ParkedMandatoryUpdate,
    ::testing::Values(ParkedEnding{"CartEmpties", [](AuthNotifier&, CartNotifier& cart) { cart.clearCart(); }},
                      ParkedEnding{"RegisterLocks", [](AuthNotifier& auth, CartNotifier&) { auth.lockRegister(); }}),
    endingName);

// Serves a policy that would raise a barrier on a live load, then loads from the cache and changes
// the selection, so that neither event may start a check.
TEST_F(KestroPosAppControllerTest, ACachedBootstrapNeverChecksTheVersion)
{
    serveVersionPolicy("9.0.0", "9.0.0");
    cacheSeedBootstrap();
    goOffline();
    const auto controller = makeController();

    AuthNotifier& auth = loadedAuth();
    auth.selectStaff(auth.state().availableStaff.at(1));
    settleChecks();

    // These two prove that a bootstrap was loaded and that it came from the cache; without them
    // the zeros below could mean that nothing loaded.
    ASSERT_FALSE(auth.state().isLiveBootstrap);
    ASSERT_NE(auth.state().bootstrapData, nullptr);
    EXPECT_EQ(barriers.size(), 0);
    EXPECT_EQ(optionalOffers.size(), 0);
}

TEST_F(KestroPosAppControllerTest, ASnoozedVersionIsNotOfferedAnotherOneIs)
{
    test::await(_versions.snoozeUpdate(QStringLiteral("2.0.0")));
    const auto controller = makeController();

    // The first argument is the minimum supported version, the second the latest one. A minimum of
    // 0.0.0 keeps the update optional.
    serveVersionPolicy("0.0.0", "2.0.0");
    loadedAuth();
    settleChecks();
    EXPECT_EQ(optionalOffers.size(), 0);

    serveVersionPolicy("0.0.0", "2.1.0");
    loadedAuth();
    settleChecks();
    // A lower bound, since one load may change the sign-in state more than once; the test does not
    // fix how often the offer is repeated.
    EXPECT_GE(optionalOffers.size(), 1);
    EXPECT_EQ(optionalOffers.last().latestVersion, QStringLiteral("2.1.0"));
}

// The seed locks after 300 s without a touch; the ticket stays.
TEST_F(KestroPosAppControllerTest, TheAutoLockEndsOnlyTheSessionAndNeedsOne)
{
    AuthNotifier& auth = loadedAuth();
    const auto controller = makeController();
    // The clock steps below are worked out from 300, so a different seed value has to stop the
    // test here.
    ASSERT_EQ(read(posSettingsProvider).state().autoLockTimeout, 300);

    // Past the limit, but nobody is signed in, so there is no session to lock.
    _clock.advance(301s);
    EXPECT_EQ(locks, 0);

    signIn(7, bilalPin);
    ASSERT_TRUE(auth.state().session.has_value());
    read(cartProvider).addItem(test::naan);
    _clock.advance(299s);
    // Restarts the count: after the next step 598 s have passed since the sign-in but only 299 s
    // since this touch.
    controller->recordActivity();
    _clock.advance(299s);
    EXPECT_EQ(locks, 0);

    // 299 + 2 = 301 s since the last touch, just over the limit.
    _clock.advance(2s);
    EXPECT_EQ(locks, 1);
    EXPECT_FALSE(auth.state().session.has_value());
    EXPECT_FALSE(read(cartProvider).state().isEmpty());
    EXPECT_FALSE(controller->inactivity().isArmed());
}

// afterFirstFrame is not called here, so the list holds no initial false, and the one true comes
// from opening the shift.
TEST_F(KestroPosAppControllerTest, TheWakeLockFollowsTheShiftWhenItChanges)
{
    loadedAuth();
    signIn(7, bilalPin);
    const auto controller = makeController();
    ShiftNotifier& shift = read(shiftProvider);

    ASSERT_TRUE(test::await(shift.openShift(5000)));

    EXPECT_EQ(wakeLockCalls, QList<bool>{true});
}
