/*
 * Tests sign-in at the PIN pad against a scripted back end, with a clock that the tests advance by
 * hand. A test loads the staff, types digits and reads the resulting state: a session, or an error
 * with a count of failures. Requests seen by the back end show whether a PIN left the terminal,
 * and the stored credentials show whether a staff token was kept. Replies can be held back, which
 * lets a staff load overlap with a PIN attempt or a station switch.
 */
#include "pos/providers/auth_notifier.h"

#include "core/config/terminal_config_service.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/session_fixture.h"
#include "pos/repositories/auth_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>

using namespace std::chrono_literals;

namespace {

const QString wrongPin = QStringLiteral("0000");
const QString lockedMessage = QStringLiteral("Too many failed attempts. Terminal locked for 30s.");

test::ScriptedReply failure(int status, const char* code, const char* message)
{
    return test::ScriptedReply{.status = status,
                               .body = Json{{"success", false}, {"code", code}, {"message", message}}};
}

class AuthNotifierTest : public test::SessionFixture {
protected:
    // The sign-in state with a staff load done (cashier Bilal listed first).
    AuthNotifier& loadedAuth()
    {
        AuthNotifier& auth = read(authProvider);
        test::await(auth.loadStaff());
        return auth;
    }

    // Types the digits; the last one of a full PIN submits it. Returns once
    // the attempt has ended.
    static void typePin(AuthNotifier& auth, const QString& pin)
    {
        for (const QChar digit : pin) {
            auth.appendDigit(QString(digit));
        }
        // On a locked pad no attempt starts and isLoading is already false. ASSERT_TRUE leaves
        // just this helper when it fails, so the calling test still runs on to its own checks.
        ASSERT_TRUE(test::waitUntil(&auth, &NotifierBase::changed, [&auth] { return !auth.state().isLoading; }));
    }

    // Attempts sent to the back end; an unchanged number shows that typed digits were not
    // submitted there.
    qsizetype pinRequests() const { return _backend.requestsTo("POST", "/auth/pin").size(); }

    // Starts a staff load whose bootstrap the back end holds until the test
    // releases it; returns once the back end has that request in hand. Counted
    // from the requests already made: waiting for a fixed count could pass on
    // earlier loads and release the hold before this one arrives.
    QCoro::Task<> staffLoadHeldAtTheBackEnd(AuthNotifier& auth, const Json& bootstrap)
    {
        const qsizetype asked = _backend.requestsTo("GET", "/bootstrap").size();
        _backend.queueReply("GET", "/bootstrap", test::ScriptedReply{.body = {{"data", bootstrap}}, .isHeld = true});
        QCoro::Task<> load = auth.loadStaff();
        // EXPECT_TRUE and not ASSERT_TRUE, which needs a function that returns void.
        EXPECT_TRUE(_backend.waitForRequests("GET", "/bootstrap", asked + 1));
        // With a plain return and no co_await this is an ordinary function, so all the steps above
        // have run by the time the caller gets the load's task.
        return load;
    }

    // Asks the credential store and not the state, because an offline session has a token of its
    // own that is not kept there.
    bool holdsStaffToken() { return test::await(_credentials.read(QStringLiteral("pos_staff_token"))).has_value(); }
};

// How the back end answers a correct PIN, and whether that answer is its verdict.
struct PinAnswerCase {
    const char* name;
    std::optional<test::ScriptedReply> reply; // none: nothing listens at the server's address
    std::optional<QString> verdict;           // the message a refusal shows; none: checked offline
};

// GoogleTest finds this through the parameter's type, so it must stay in the same namespace as
// PinAnswerCase. Failures then show the case's name and not its raw bytes.
void PrintTo(const PinAnswerCase& answer, std::ostream* out)
{
    *out << answer.name;
}

class PinAnswers : public AuthNotifierTest, public ::testing::WithParamInterface<PinAnswerCase> { };

TEST_P(PinAnswers, ARefusalIsAFailedAttemptAndOnlyNoVerdictConsultsTheCachedPins)
{
    // Cached for the refusals too: the cached PIN would let the cashier in, so a missing session
    // proves that the cache was not consulted after a verdict.
    cacheSeedBootstrap();
    if (GetParam().reply) {
        _backend.setReply("POST", "/auth/pin", *GetParam().reply);
    } else {
        goOffline();
    }
    AuthNotifier& auth = loadedAuth();

    // The PIN is Bilal's own: the cached hash would accept it.
    typePin(auth, bilalPin);

    const AuthState& state = auth.state();
    // A verdict must show the back end's own message, count one failure and open no session.
    // Without one, the cached PIN decides, and the outage itself leaves neither a failure nor a
    // message.
    if (GetParam().verdict) {
        EXPECT_FALSE(state.session.has_value());
        EXPECT_EQ(state.errorMessage, GetParam().verdict);
        EXPECT_EQ(state.failedAttempts, 1);
    } else {
        ASSERT_TRUE(state.session.has_value());
        // The prefix tells how the session came about; an online one starts with the back end's
        // staff prefix instead.
        EXPECT_TRUE(state.session->token.startsWith(QStringLiteral("offline_token_")));
        EXPECT_EQ(state.session->staff.name, QStringLiteral("Bilal Ahmed"));
        EXPECT_EQ(state.failedAttempts, 0);
        EXPECT_EQ(state.errorMessage, std::nullopt);
        EXPECT_FALSE(holdsStaffToken());
    }
    // Whatever the outcome, the pad is empty and ready for the next attempt.
    EXPECT_EQ(state.enteredPin, QString());
    EXPECT_FALSE(state.isLoading);
}

// The 4xx replies are verdicts, 408 and 429 included, though these often mean "try again". The 5xx
// replies, a dropped connection and no server are not, and neither is a 200 whose body cannot be
// read: success alone does not prove the PIN right.
INSTANTIATE_TEST_SUITE_P(
    BackEndAnswers, PinAnswers,
    ::testing::Values(PinAnswerCase{"401 wrong PIN", failure(401, "INVALID_PIN", "Incorrect PIN."),
                                    QStringLiteral("Incorrect PIN.")},
                      PinAnswerCase{"403 suspended", failure(403, "STAFF_SUSPENDED", "Staff account suspended."),
                                    QStringLiteral("Staff account suspended.")},
                      PinAnswerCase{"422 refused", failure(422, "VALIDATION_ERROR", "PIN must be digits."),
                                    QStringLiteral("PIN must be digits.")},
                      PinAnswerCase{"408 is still a refusal here", failure(408, "TIMEOUT", "Try again."),
                                    QStringLiteral("Try again.")},
                      PinAnswerCase{"429 is still a refusal here", failure(429, "RATE_LIMITED", "Slow down."),
                                    QStringLiteral("Slow down.")},
                      PinAnswerCase{"500", failure(500, "SERVER_ERROR", "Boom."), std::nullopt},
                      PinAnswerCase{"503", failure(503, "UNAVAILABLE", "Down for maintenance."), std::nullopt},
                      PinAnswerCase{"unreadable reply",
                                    test::ScriptedReply{.status = 200, .rawBody = QByteArray("<html>")}, std::nullopt},
                      PinAnswerCase{"connection dropped", test::ScriptedReply{.dropConnection = true}, std::nullopt},
                      PinAnswerCase{"no back end", std::nullopt, std::nullopt}));

// Before pairing there is no tenant to ask; nothing leaves the terminal.
TEST_F(AuthNotifierTest, AnUnpairedTerminalLoadsStaffWithoutAsking)
{
    test::await(_config->clearTenantSession());
    // The load must end normally although it has nobody to ask.
    test::await(read(authProvider).loadStaff());

    EXPECT_TRUE(_backend.requests().isEmpty());
}

TEST_F(AuthNotifierTest, AWrongPinOfflineIsAFailedAttemptWithTheOfflineText)
{
    cacheSeedBootstrap();
    goOffline();
    AuthNotifier& auth = loadedAuth();

    typePin(auth, wrongPin);

    EXPECT_FALSE(auth.state().session.has_value());
    // The text differs from the online "Incorrect PIN.", so it shows that the cached PINs gave the
    // answer; the failure counts just the same.
    EXPECT_EQ(auth.state().errorMessage, QStringLiteral("Invalid PIN (Offline Mode)."));
    EXPECT_EQ(auth.state().failedAttempts, 1);
}

TEST_F(AuthNotifierTest, AnOfflineSignInRemovesTheStaffTokenOfAnEarlierOnlineOne)
{
    cacheSeedBootstrap();
    AuthNotifier& auth = loadedAuth();
    typePin(auth, bilalPin);
    ASSERT_TRUE(auth.state().session.has_value());
    // Checked first, so that the missing token at the end means it was removed and not that it was
    // never stored.
    ASSERT_TRUE(holdsStaffToken());
    auth.lockRegister();
    goOffline();

    typePin(auth, bilalPin);

    ASSERT_TRUE(auth.state().session.has_value());
    EXPECT_TRUE(auth.state().session->token.startsWith(QStringLiteral("offline_token_")));
    EXPECT_FALSE(holdsStaffToken());
    // With the staff token gone, requests fall back to the terminal's own token, while the staff
    // id still names the person who signed in offline.
    EXPECT_EQ(_config->effectiveBearerToken(), QStringLiteral("dvt_karahicorner_7f3a91c2"));
    EXPECT_EQ(_config->staffId(), 7);
}

TEST_F(AuthNotifierTest, TheFifthFailureLocksThePadForThirtyTicksOfTheClock)
{
    AuthNotifier& auth = loadedAuth();
    // The first four failures only count up: the message stays the back end's and no lockout runs.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        typePin(auth, wrongPin);
        EXPECT_EQ(auth.state().errorMessage, QStringLiteral("Incorrect PIN.")) << attempt;
        EXPECT_EQ(auth.state().failedAttempts, attempt);
        EXPECT_EQ(auth.state().lockoutSecondsRemaining, 0);
    }

    typePin(auth, wrongPin);
    // The fifth failure replaces the back end's message with the lockout text and starts the
    // countdown at 30.
    EXPECT_EQ(auth.state().errorMessage, lockedMessage);
    EXPECT_EQ(auth.state().lockoutSecondsRemaining, 30);

    // Locked: digits go nowhere.
    const qsizetype requestsWhileLocked = pinRequests();
    // The correct PIN, so nothing but the lockout can stop it: no digit stays on the pad and no
    // request goes out.
    typePin(auth, bilalPin);
    EXPECT_EQ(auth.state().enteredPin, QString());
    EXPECT_EQ(pinRequests(), requestsWhileLocked);

    // 30 - 29 = 1 second is left, and the message must last until the end. The next second clears
    // the countdown, the failures and the message together.
    _clock.advance(29s);
    EXPECT_EQ(auth.state().lockoutSecondsRemaining, 1);
    EXPECT_EQ(auth.state().errorMessage, lockedMessage);
    _clock.advance(1s);
    EXPECT_EQ(auth.state().lockoutSecondsRemaining, 0);
    EXPECT_EQ(auth.state().failedAttempts, 0);
    EXPECT_EQ(auth.state().errorMessage, std::nullopt);

    // The pad accepts input again, and the correct PIN signs in online.
    typePin(auth, bilalPin);
    ASSERT_TRUE(auth.state().session.has_value());
    EXPECT_TRUE(auth.state().session->token.startsWith(QStringLiteral("stf_7_")));
}

TEST_F(AuthNotifierTest, LockingTheRegisterEndsALockoutAtOnce)
{
    AuthNotifier& auth = loadedAuth();
    for (int attempt = 1; attempt <= 5; ++attempt) {
        typePin(auth, wrongPin);
    }
    ASSERT_EQ(auth.state().lockoutSecondsRemaining, 30);

    auth.lockRegister();

    EXPECT_EQ(auth.state().lockoutSecondsRemaining, 0);
    EXPECT_EQ(auth.state().failedAttempts, 0);
    int changes = 0;
    // Connected after lockRegister, so the change made by that call is not counted. A countdown
    // still running would report its ticks during the 30 seconds below.
    QObject::connect(&auth, &NotifierBase::changed, &auth, [&changes] { ++changes; });
    _clock.advance(30s);
    EXPECT_EQ(changes, 0);
}

TEST_F(AuthNotifierTest, AManagerSignsInWithTheSixthDigit)
{
    AuthNotifier& auth = loadedAuth();
    // cbegin and cend come from separate calls, so state() must give the same list each time and
    // nothing may change it in between.
    const auto manager = std::find_if(auth.state().availableStaff.cbegin(), auth.state().availableStaff.cend(),
                                      [](const StaffUser& member) { return member.isManager(); });
    ASSERT_NE(manager, auth.state().availableStaff.cend());
    auth.selectStaff(*manager);
    EXPECT_EQ(auth.state().expectedPinLength(), 6);

    // Five digits are not yet a full manager PIN, so no request may go out. The sixth goes through
    // typePin, which also waits for the attempt to end.
    for (const QChar digit : managerPin.left(5)) {
        auth.appendDigit(QString(digit));
    }
    EXPECT_EQ(pinRequests(), 0);
    typePin(auth, managerPin.right(1));

    ASSERT_TRUE(auth.state().session.has_value());
    EXPECT_EQ(auth.state().session->staff.name, QStringLiteral("Sana Raza"));
}

// A staff load still waiting for the back end when a wrong PIN is refused:
// the refusal stays on the pad; an error that was there before the load goes.
TEST_F(AuthNotifierTest, AStaffLoadEndingAfterARefusedPinKeepsTheRefusal)
{
    AuthNotifier& auth = loadedAuth();
    // The held reply repeats the bootstrap already loaded, so the late load brings no new staff
    // and what it does to the error can be seen alone.
    QCoro::Task<> lateLoad = staffLoadHeldAtTheBackEnd(auth, *auth.state().bootstrapData);

    typePin(auth, QStringLiteral("0000"));
    const std::optional<QString> refusal = auth.state().errorMessage;
    // Without this, a missing refusal would compare equal to a missing message below and the test
    // would prove nothing.
    ASSERT_TRUE(refusal.has_value());
    // Released only after the refusal is on the pad, so the load ends later than the PIN attempt
    // although it began earlier.
    _backend.releaseHeldReplies();
    test::await(std::move(lateLoad));
    EXPECT_EQ(auth.state().errorMessage, refusal);

    // This load begins with the refusal already shown, so it clears it.
    test::await(auth.loadStaff());
    EXPECT_EQ(auth.state().errorMessage, std::nullopt);
}

// A station switch supersedes a staff load still waiting for its bootstrap:
// the old station's bootstrap neither shows nor reaches the cache.
TEST_F(AuthNotifierTest, ALoadAnsweredAfterAStationSwitchChangesNothing)
{
    AuthNotifier& auth = loadedAuth();
    // Copies, since the state changes below. The old station keeps only the first staff member and
    // the new one only the second, so the list at the end tells which bootstrap won.
    Json oldStation = *auth.state().bootstrapData;
    oldStation["staff"] = Json::array({oldStation.at("staff").at(0)});
    Json newStation = *auth.state().bootstrapData;
    newStation["staff"] = Json::array({newStation.at("staff").at(1)});
    newStation["location"]["name"] = "DHA Branch";
    // Queued replies are used in order. The helper returns once the load's request has arrived, so
    // the load has taken the held reply and the switch gets the one queued next.
    QCoro::Task<> lateLoad = staffLoadHeldAtTheBackEnd(auth, oldStation);
    _backend.queueReply("GET", "/bootstrap", test::ScriptedReply{.body = {{"data", newStation}}});

    // The switch runs to its end while the older load is still waiting; the old station's answer
    // is let go only afterwards and so arrives last.
    const Json switched = test::await(auth.switchStation(1, "DHA Branch", "Patio Register", 2));
    _backend.releaseHeldReplies();
    test::await(std::move(lateLoad));

    EXPECT_EQ(switched, newStation);
    EXPECT_EQ(*auth.state().bootstrapData, newStation);
    ASSERT_EQ(auth.state().availableStaff.size(), 1);
    EXPECT_EQ(auth.state().availableStaff.first().name, QStringLiteral("Hina Tariq"));
    // The selection must follow the new list and not stay on a member of the old station.
    EXPECT_EQ(auth.state().selectedStaff, auth.state().availableStaff.first());
    // The cache is checked too: a stale bootstrap written there would come back at the next
    // offline start even if the pad looked right now.
    EXPECT_EQ(test::await(read(localSettingsRepositoryProvider).getCachedBootstrap()), newStation);
}

} // namespace
