/*
 * Drives the manager PIN controller without its widgets, against a scripted backend and a clock
 * that the tests move by hand. Two tests check fixed rules, the mapping of action types and the
 * table of keys. The others open a controller through the fixture, type digits or ask for remote
 * approval, and read the outcome in two places: the controller's state while it stays open, and
 * _completions once it has finished. A reply has to be queued or held before the step that needs
 * it, because the sixth digit and the approval button start their requests themselves.
 */
#include "pos/presentation/components/manager_pin_dialog_controller.h"

#include "pos/providers/auth_notifier.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/session_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Mode = ManagerPinViewMode;
using Effect = ManagerPinKeyEffect;

// The wildcard stands for the approval id. The status polls (GET) and the cancellation (DELETE)
// share this path and differ only in the method.
const QString statusPath = QStringLiteral("/approvals/*");

// Sets the body alone, so the status and the rest of the reply keep the defaults of ScriptedReply.
test::ScriptedReply statusReply(Json body)
{
    return test::ScriptedReply{.body = std::move(body)};
}

// Opens controllers on the session's providers and gathers what they finish with. The controllers
// are locals of each test, so they are destroyed before the fixture whose members they use.
class ManagerPinDialogControllerTest : public test::SessionFixture {
protected:
    ManagerPinDialogControllerTest()
    {
        // The staff list has to be there before a controller opens, since remote approval needs a
        // manager to send to. EXPECT is used because the fatal ASSERT macros cannot return from a
        // constructor.
        AuthNotifier& auth = read(authProvider);
        EXPECT_TRUE(
            test::waitUntil(&auth, &NotifierBase::changed, [&auth] { return !auth.state().availableStaff.isEmpty(); }));
    }

    // With returnPin the controller finishes with the PIN text, without it with the full
    // authorisation record. The description and the amount of 450 are fixed, and the remote
    // approval test finds them again in the request body.
    std::unique_ptr<ManagerPinDialogController> open(bool returnPin, QString actionType = QStringLiteral("refund"))
    {
        ManagerPinDialogController::Request request{QStringLiteral("Refund Rs. 450.00 on #1042"), std::move(actionType),
                                                    450.0, returnPin};
        auto controller = std::make_unique<ManagerPinDialogController>(std::move(request), read(authRepositoryProvider),
                                                                       read(authProvider), read(posSettingsProvider),
                                                                       read(connectivityStatusProvider), _clock);
        // The controller is also the context object, so the connection ends with it. The
        // completion is copied into the fixture and can still be read after the controller is
        // gone.
        QObject::connect(controller.get(), &ManagerPinDialogController::finished, controller.get(),
                         [this](const ManagerPinCompletion& completion) { _completions.push_back(completion); });
        return controller;
    }

    // Returns without waiting: when the sixth digit starts a check, that check is still under way
    // afterwards.
    void type(ManagerPinDialogController& controller, const QString& digits)
    {
        for (const QChar digit : digits) {
            controller.onDigit(QString(digit));
        }
    }

    // Types the PIN and waits for its check to end.
    void typeAndWait(ManagerPinDialogController& controller, const QString& digits)
    {
        // The digits have to make up six, because a shorter PIN starts no check and leaves nothing
        // to wait for.
        type(controller, digits);
        EXPECT_TRUE(test::waitUntil(&controller, &NotifierBase::changed,
                                    [&controller] { return !controller.state().isSubmitting; }));
    }

    // Asks the one seed manager on WhatsApp and waits for the waiting view.
    void requestRemoteApproval(ManagerPinDialogController& controller)
    {
        // With a single manager the press goes straight to dispatching the request. The failure of
        // the ASSERT below ends only this helper, not the test that called it.
        controller.onWhatsAppApprovalPressed();
        ASSERT_TRUE(test::waitUntil(&controller, &NotifierBase::changed, [&controller] {
            return controller.state().viewMode == Mode::waitingRemoteApproval;
        }));
    }

    // Completions in the order they arrived, from every controller the test has opened, so a test
    // with two controllers expects a size of 2 after the second.
    std::vector<ManagerPinCompletion> _completions;
};

} // namespace

// The input is trimmed and lowercased before it is matched, as "  VOID  " shows. Several spellings
// share one canonical type, and a type that fits no rule, such as "x_report_view", ends up as
// "discount".
TEST(ManagerPinDialogControllerRules, CanonicalActionTypesTestInOrder)
{
    // Some inputs share a word but must part ways, which is where the order of the rules counts:
    // "void" becomes "void_order" while "void_item" stays itself, and "enable_khata" stays itself
    // while "khata_override" becomes the overlimit override.
    const struct {
        const char* actionType;
        const char* canonical;
    } cases[] = {
        {"  VOID  ", "void_order"},
        {"void_order", "void_order"},
        {"void_item", "void_item"},
        {"order_refund", "refund"},
        {"force_close_shift", "force_close_shift"},
        {"enable_khata", "enable_khata"},
        {"khata_override", "khata_overlimit_override"},
        {"credit_overlimit", "khata_overlimit_override"},
        {"kitchen_expense", "expense_payout"},
        {"cash_drop", "expense_payout"},
        {"supplier_payment", "discount"},
        {"x_report_view", "discount"},
        {"discount_tier1_override", "discount"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ManagerPinDialogController::canonicalActionType(QString::fromLatin1(testCase.actionType)),
                  QString::fromLatin1(testCase.canonical))
            << testCase.actionType;
    }
}

// The view mode decides before the key does. Escape means something different in each of the three
// modes, and while an approval is awaited the digit and Enter are ignored. The choice of a
// supervisor still takes backspace and Enter just as PIN entry does.
TEST(ManagerPinDialogControllerRules, KeysFollowTheTableInItsOrder)
{
    const struct {
        const char* name;
        Mode mode;
        int key;
        const char* text;
        Effect effect;
    } cases[] = {
        {"escape waiting", Mode::waitingRemoteApproval, Qt::Key_Escape, "", Effect::cancelRemoteApproval},
        {"escape choosing", Mode::selectManager, Qt::Key_Escape, "", Effect::backToPinEntry},
        {"escape on the PIN", Mode::pinEntry, Qt::Key_Escape, "", Effect::close},
        {"a digit while waiting", Mode::waitingRemoteApproval, Qt::Key_5, "5", Effect::ignored},
        {"enter while waiting", Mode::waitingRemoteApproval, Qt::Key_Return, "\r", Effect::ignored},
        {"backspace", Mode::pinEntry, Qt::Key_Backspace, "\b", Effect::backspace},
        {"backspace choosing", Mode::selectManager, Qt::Key_Backspace, "\b", Effect::backspace},
        {"return", Mode::pinEntry, Qt::Key_Return, "\r", Effect::submit},
        {"keypad enter choosing", Mode::selectManager, Qt::Key_Enter, "\r", Effect::submit},
        {"a top-row digit", Mode::pinEntry, Qt::Key_7, "7", Effect::digit},
        {"a letter", Mode::pinEntry, Qt::Key_A, "a", Effect::ignored},
        {"a space", Mode::pinEntry, Qt::Key_Space, " ", Effect::ignored},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(
            ManagerPinDialogController::keyEffect(testCase.mode, testCase.key, QString::fromLatin1(testCase.text)),
            testCase.effect)
            << testCase.name;
    }
}

TEST_F(ManagerPinDialogControllerTest, TheSixthDigitSubmitsAndAnAcceptedPinClosesWithWhatTheCallerAskedFor)
{
    // Both controllers stay alive to the end of the test and report into the same list, which is
    // why the second wait looks for two completions.
    const auto forPin = open(true);
    type(*forPin, managerPin + QStringLiteral("9"));
    // The sixth digit has already started the check, so the extra 9 must neither lengthen the PIN
    // nor start another check.
    EXPECT_EQ(forPin->state().enteredPin.size(), 6) << "a seventh digit is ignored";
    ASSERT_TRUE(
        test::waitUntil(forPin.get(), &ManagerPinDialogController::finished, [this] { return !_completions.empty(); }));
    EXPECT_EQ(_completions.back(), ManagerPinCompletion(managerPin));

    const auto forRecord = open(false);
    type(*forRecord, managerPin);
    ASSERT_TRUE(test::waitUntil(forRecord.get(), &ManagerPinDialogController::finished,
                                [this] { return _completions.size() == 2; }));
    // get_if gives null when the completion holds a bool or a text, so the assertion has to come
    // before the fields are read.
    const auto* record = std::get_if<ManagerAuthorizationResult>(&_completions.back());
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->success);
    EXPECT_EQ(record->managerId, 3);
    EXPECT_EQ(record->managerName, QStringLiteral("Sana Raza"));
    EXPECT_EQ(record->reasonCode, QStringLiteral("refund"));
    EXPECT_EQ(record->pin, managerPin);
    // Two controllers and one check each: a third request here would mean that the seventh digit
    // had submitted again. The second entry belongs to the controller that returned the record.
    const QList<test::RecordedRequest> checks =
        _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/manager-pin"));
    ASSERT_EQ(checks.size(), 2);
    EXPECT_EQ(checks.at(1).json().at("action_type"), "refund");
}

TEST_F(ManagerPinDialogControllerTest, AShortPinWaitsForEnterAndEnterWithoutDigitsDoesNothing)
{
    const auto controller = open(true);
    // Enter counts as handled even with nothing typed, but it sends nothing.
    EXPECT_TRUE(controller->handleKey(Qt::Key_Return, QStringLiteral("\r"), false));
    EXPECT_FALSE(controller->state().isSubmitting);
    // Four digits are below the length that submits by itself, so only Enter starts this check.
    // The flag is set within the key press, which is why it can be read without waiting.
    type(*controller, QStringLiteral("4829"));
    EXPECT_FALSE(controller->state().isSubmitting);
    EXPECT_TRUE(controller->handleKey(Qt::Key_Return, QStringLiteral("\r"), false));
    EXPECT_TRUE(controller->state().isSubmitting);
}

// A refusal by the server is final. The 401 gives the fixed invalid PIN text, and the 403 gives
// the server's own message although the PIN typed is the manager's and the cache would accept it.
TEST_F(ManagerPinDialogControllerTest, RefusalsClearThePinAndShowWhyWithoutClosing)
{
    cacheSeedBootstrap(); // so a check that went offline would accept the manager's PIN
    const struct {
        const char* name;
        test::ScriptedReply reply;
        QString pin;
        QString message;
    } cases[] = {
        {"wrong PIN", test::ScriptedReply{.status = 401}, QStringLiteral("111111"),
         ManagerPinDialogController::invalidPinText},
        {"another refusal is shown, never checked offline",
         test::ScriptedReply{
             .status = 403, .body = Json{{"success", false}, {"code", "FORBIDDEN"}, {"message", "Not on this shift."}}},
         managerPin, QStringLiteral("Not on this shift.")},
    };
    for (const auto& testCase : cases) {
        // Queued before typing, since the sixth digit sends the request that takes this reply.
        _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/auth/manager-pin"), testCase.reply);
        const auto controller = open(false);
        typeAndWait(*controller, testCase.pin);
        EXPECT_TRUE(_completions.empty()) << testCase.name;
        EXPECT_EQ(controller->state().enteredPin, QString()) << testCase.name;
        EXPECT_EQ(controller->state().errorMessage, testCase.message) << testCase.name;
        // The error stays until the next digit, which clears it and begins a new PIN.
        controller->onDigit(QStringLiteral("1"));
        EXPECT_EQ(controller->state().errorMessage, std::nullopt) << testCase.name;
    }
}

// A 503 says nothing about the PIN, so unlike the 401 and 403 above it makes the controller check
// against the cached bootstrap, and the right PIN still closes it.
TEST_F(ManagerPinDialogControllerTest, AServerFaultChecksTheCachedManagers)
{
    // The cache has to be filled first, for it is what the PIN is compared with once the server
    // has failed.
    cacheSeedBootstrap();
    _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/auth/manager-pin"),
                        test::ScriptedReply{.status = 503});
    const auto controller = open(true);
    type(*controller, managerPin);
    ASSERT_TRUE(test::waitUntil(controller.get(), &ManagerPinDialogController::finished,
                                [this] { return !_completions.empty(); }));
    EXPECT_EQ(_completions.front(), ManagerPinCompletion(managerPin));
}

TEST_F(ManagerPinDialogControllerTest, EscapeDuringTheCheckClosesWithFalseAndTheLateAnswerChangesNothing)
{
    // Keeps the server's answer back, so that Escape is certain to arrive while the check is still
    // running.
    const auto hold = _backend.holdNext(QStringLiteral("POST"), QStringLiteral("/auth/manager-pin"));
    const auto controller = open(true);
    type(*controller, managerPin);
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("POST"), QStringLiteral("/auth/manager-pin"), 1));
    // Escape finishes the controller within this call, so the completion is read directly
    // afterwards without a wait.
    EXPECT_TRUE(controller->handleKey(Qt::Key_Escape, QString(), false));
    ASSERT_EQ(_completions.size(), 1u);
    EXPECT_EQ(_completions.front(), ManagerPinCompletion(false));

    hold->release();
    // Time for the late answer to arrive and be dropped.
    test::waitUntil(
        controller.get(), &NotifierBase::changed, [] { return false; }, std::chrono::milliseconds(300));
    // The held answer would have accepted the PIN. One completion and one request show that it
    // neither finished the controller a second time nor caused another check.
    EXPECT_EQ(_completions.size(), 1u);
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/manager-pin")).size(), 1);
}

TEST_F(ManagerPinDialogControllerTest, RemoteApprovalCountsDownPollsAndClosesWhenApproved)
{
    // The action type travels in two forms: the request carries the canonical "void_order", while
    // the record handed back keeps the caller's own "void".
    const auto forRecord = open(false, QStringLiteral("void"));
    requestRemoteApproval(*forRecord);
    const QList<test::RecordedRequest> created =
        _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/approvals"));
    ASSERT_EQ(created.size(), 1);
    // The description fills both action_module and context_details, and manager 3 is the only one
    // there is to choose.
    EXPECT_EQ(created.front().json(),
              (Json{{"action_type", "void_order"},
                    {"action_module", "Refund Rs. 450.00 on #1042"},
                    {"impact_amount", 450.0},
                    {"context_details", "Refund Rs. 450.00 on #1042"},
                    {"manager_id", 3}}));
    EXPECT_EQ(forRecord->state().secondsRemaining, 120);
    // The ticks are called directly here instead of moving the clock, so each step of the
    // countdown and each poll happens exactly where the test wants it.
    forRecord->countdownTick();
    EXPECT_EQ(forRecord->state().secondsRemaining, 119);

    // A pending status leaves the wait as it is. The next reply says "APPROVED" and the later one
    // "approved", so the letter case of the status must not matter.
    _backend.queueReply(QStringLiteral("GET"), statusPath, statusReply(Json{{"status", "pending"}}));
    test::await(forRecord->pollTick());
    EXPECT_TRUE(_completions.empty());
    _backend.queueReply(QStringLiteral("GET"), statusPath,
                        statusReply(Json{{"status", "APPROVED"}, {"manager_id", 3}}));
    test::await(forRecord->pollTick());
    ASSERT_EQ(_completions.size(), 1u);
    const auto* record = std::get_if<ManagerAuthorizationResult>(&_completions.front());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->approvalId, forRecord->state().approvalId);
    EXPECT_EQ(record->managerName, QStringLiteral("Sana Raza")) << "the chosen supervisor's name";
    EXPECT_EQ(record->reasonCode, QStringLiteral("void")) << "the caller's action type, unchanged";
    // Nobody typed a PIN, so the record has none and the approval id identifies the approval
    // instead.
    EXPECT_EQ(record->pin, std::nullopt);

    const auto forPin = open(true);
    requestRemoteApproval(*forPin);
    _backend.queueReply(QStringLiteral("GET"), statusPath, statusReply(Json{{"status", "approved"}}));
    test::await(forPin->pollTick());
    ASSERT_EQ(_completions.size(), 2u);
    // A caller who asked for a PIN gets the approval id as text, so id 42 would arrive as
    // "REMOTE_42".
    EXPECT_EQ(_completions.back(), ManagerPinCompletion(QStringLiteral("REMOTE_%1").arg(*forPin->state().approvalId)));
    // An approved request is settled, so closing must not cancel it on the server.
    EXPECT_TRUE(_backend.requestsTo(QStringLiteral("DELETE"), statusPath).isEmpty());
}

// The three statuses end the wait without finishing the controller, so the manager can still type
// a PIN. "expired" and "cancelled" share one text, and only "rejected" has its own.
TEST_F(ManagerPinDialogControllerTest, ADeclinedOrEndedRequestReturnsToThePinAndLeavesTheServerAlone)
{
    const struct {
        const char* status;
        QString message;
    } cases[] = {
        {"rejected", ManagerPinDialogController::declinedText},
        {"expired", ManagerPinDialogController::expiredText},
        {"cancelled", ManagerPinDialogController::expiredText},
    };
    for (const auto& testCase : cases) {
        const auto controller = open(true);
        requestRemoteApproval(*controller);
        _backend.queueReply(QStringLiteral("GET"), statusPath, statusReply(Json{{"status", testCase.status}}));
        test::await(controller->pollTick());
        EXPECT_EQ(controller->state().viewMode, Mode::pinEntry) << testCase.status;
        EXPECT_EQ(controller->state().errorMessage, testCase.message) << testCase.status;
        EXPECT_TRUE(_completions.empty()) << testCase.status;
    }
    // The server ended these requests itself, so there is nothing left to cancel.
    EXPECT_TRUE(_backend.requestsTo(QStringLiteral("DELETE"), statusPath).isEmpty());
}

TEST_F(ManagerPinDialogControllerTest, TheCountdownShowsEverySecondToZeroThenTimesOutWithTheFixedText)
{
    // The three seconds in the reply replace the 120 seen in the approval test, which keeps the
    // countdown short enough to step through.
    _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/approvals"),
                        test::ScriptedReply{.body = Json{{"approval_id", 42}, {"expires_in_seconds", 3}}});
    const auto controller = open(true);
    requestRemoteApproval(*controller);
    std::vector<int> shown{controller->state().secondsRemaining};
    // Three ticks take 3 down to 0, and zero is still a waiting state. Only the fourth tick, below
    // the loop, times out.
    for (int tick = 0; tick < 3; ++tick) {
        controller->countdownTick();
        shown.push_back(controller->state().secondsRemaining);
    }
    EXPECT_EQ(shown, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(controller->state().viewMode, Mode::waitingRemoteApproval);
    controller->countdownTick();
    EXPECT_EQ(controller->state().viewMode, Mode::pinEntry);
    EXPECT_EQ(controller->state().errorMessage, ManagerPinDialogController::timedOutText);
    EXPECT_TRUE(_backend.requestsTo(QStringLiteral("DELETE"), statusPath).isEmpty());
}

TEST_F(ManagerPinDialogControllerTest, TheTimersDriveTheTicksAndABusyPollIsSkipped)
{
    const auto controller = open(true);
    requestRemoteApproval(*controller);
    // With the first poll left unanswered, later ones meet a poll in flight.
    const auto hold = _backend.holdNext(QStringLiteral("GET"), statusPath);
    _clock.advanceMs(ManagerPinDialogController::pollIntervalMs);
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("GET"), statusPath, 1));
    EXPECT_EQ(controller->state().secondsRemaining, 119);
    _clock.advanceMs(ManagerPinDialogController::pollIntervalMs);
    // Has to return without waiting for the held answer, or the test would stop here. The poll
    // from the timer and this direct one both leave the request count at 1.
    test::await(controller->pollTick());
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("GET"), statusPath).size(), 1) << "one poll in flight at most";
    // The countdown runs on while a poll is held up. One poll interval took it from 120 to 119 and
    // two take it to 117, so the interval is longer than a second but shorter than two.
    EXPECT_EQ(controller->state().secondsRemaining, 117);
    hold->release();
    EXPECT_TRUE(test::waitUntil(controller.get(), &NotifierBase::changed,
                                [&controller] { return !controller->state().isPollInFlight; }));
}

TEST_F(ManagerPinDialogControllerTest, CancellingTheWaitSendsOneDeleteWithoutWaitingForIt)
{
    const auto controller = open(true);
    requestRemoteApproval(*controller);
    // Read before Escape, because cancelling clears the id from the state.
    const qint64 approvalId = *controller->state().approvalId;
    // The DELETE stays unanswered while the state is checked, which proves that the return to the
    // PIN does not depend on it.
    const auto hold = _backend.holdNext(QStringLiteral("DELETE"), statusPath);
    EXPECT_TRUE(controller->handleKey(Qt::Key_Escape, QString(), false));
    EXPECT_EQ(controller->state().viewMode, Mode::pinEntry);
    EXPECT_EQ(controller->state().approvalId, std::nullopt);
    EXPECT_EQ(controller->state().errorMessage, std::nullopt);
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("DELETE"), statusPath, 1));
    hold->release();
    // Ten intervals would bring several polls if the timers still ran after the cancel.
    _clock.advanceMs(10 * ManagerPinDialogController::pollIntervalMs);
    const QList<test::RecordedRequest> deletes = _backend.requestsTo(QStringLiteral("DELETE"), statusPath);
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_TRUE(deletes.front().path.endsWith(QStringLiteral("/approvals/%1").arg(approvalId)));
    EXPECT_TRUE(_backend.requestsTo(QStringLiteral("GET"), statusPath).isEmpty()) << "no poll after the cancel";
    EXPECT_TRUE(_completions.empty());
}

TEST_F(ManagerPinDialogControllerTest, TheRequestButtonIsOfferedOnlyOnlineWithTheSettingAndAManager)
{
    const auto controller = open(true);
    EXPECT_TRUE(controller->state().isRemoteApprovalOffered());
    // Link type "none" makes the connectivity provider report offline. The button then goes and
    // the offline note takes its place, while the controller stays open.
    _monitor.setLinkTypes({QStringLiteral("none")});
    EXPECT_TRUE(test::waitUntil(controller.get(), &NotifierBase::changed,
                                [&controller] { return !controller->state().isOnline; }));
    EXPECT_FALSE(controller->state().isRemoteApprovalOffered());
    EXPECT_TRUE(controller->state().showsOfflineNote());
}

// The first reply succeeds but has no approval id, without which nothing could be polled, so it
// counts as a failure with a fixed text. The second puts the server's message behind the "WhatsApp
// dispatch failed: " prefix.
TEST_F(ManagerPinDialogControllerTest, AFailedDispatchSaysWhyAndStaysOnThePin)
{
    const struct {
        const char* name;
        test::ScriptedReply reply;
        QString message;
    } cases[] = {
        {"no approval id", test::ScriptedReply{.body = Json{{"success", true}}},
         ManagerPinDialogController::noApprovalIdText},
        {"refused",
         test::ScriptedReply{.status = 422,
                             .body = Json{{"success", false}, {"code", "NO_PHONE"}, {"message", "No phone on file."}}},
         QStringLiteral("WhatsApp dispatch failed: No phone on file.")},
    };
    for (const auto& testCase : cases) {
        _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/approvals"), testCase.reply);
        const auto controller = open(true);
        controller->onWhatsAppApprovalPressed();
        // The flag is set within the press, before any answer, so waiting for it to clear really
        // waits for this dispatch.
        EXPECT_TRUE(controller->state().isDispatching) << testCase.name;
        ASSERT_TRUE(test::waitUntil(controller.get(), &NotifierBase::changed,
                                    [&controller] { return !controller->state().isDispatching; }));
        EXPECT_EQ(controller->state().viewMode, Mode::pinEntry) << testCase.name;
        EXPECT_EQ(controller->state().errorMessage, testCase.message) << testCase.name;
    }
}
