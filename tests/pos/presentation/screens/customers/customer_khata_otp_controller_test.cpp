/*
 * Exercises a controller that asks a customer to approve a khata charge, from the request through
 * status polling to approval, refusal, timeout, cancel or a manager PIN. CustomerApproval supplies
 * the steps: start builds the controller and awaits the request, answerPolls scripts the status
 * reply, and poll moves the clock one interval and waits until the answer is handled. Replies come
 * from the scripted _backend and time from _clock, which the tests advance by hand. A run either
 * closes, emitting finished with a result, or ends, leaving a message and emitting nothing.
 */
#include "pos/presentation/screens/customers/customer_khata_otp_controller.h"

#include "pos/presentation/screens/customers/case_name_printer.h"
#include "pos/presentation/screens/customers/customers_fixture.h"
#include "pos/presentation/screens/customers/scripted_manager_authoriser.h"
#include "pos/providers/repository_providers.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace {

using test::PrintTo;

using test::CustomersFixture;

const QString requestRoute = QStringLiteral("/customers/*/khata/auth/request");
// Both the status polls (GET) and the withdrawal of a request (DELETE) go to this route, so tests
// tell them apart by method.
const QString statusRoute = QStringLiteral("/approvals/*");

// The figures are chosen so that the charge overshoots: 4000 + 1500 = 5500, which is above 5000.
// The balance test at the end relies on this.
CustomerKhataOtpRequest charge()
{
    return {501, QStringLiteral("Imran Qureshi"), QStringLiteral("0300 1234567"), 1500, 5000, 4000};
}

// The 60 second default outlasts the 10 seconds that the outcome tests let pass, so the countdown
// can't end a run that should still be waiting. Id 315 must match the one in answerPolls and in
// the expected results.
Json approvalOffer(int timeoutSeconds = 60)
{
    return {{"success", true}, {"data", {{"approval_id", 315}, {"timeout", timeoutSeconds}}}};
}

class CustomerApproval : public CustomersFixture {
protected:
    void start(test::ScriptedManagerAuthoriser* manager = nullptr)
    {
        make(manager);
        test::await(_otp->dispatchRequest());
    }

    // Builds the controller without sending anything, for tests that must act while the request is
    // still under way. A null manager falls back to _manager, and _finished is cleared so that it
    // holds only this controller's results.
    void make(test::ScriptedManagerAuthoriser* manager = nullptr)
    {
        _otp = std::make_unique<CustomerKhataOtpController>(charge(), read(customerRepositoryProvider),
                                                            read(authRepositoryProvider), manager ? *manager : _manager,
                                                            _clock);
        _finished.clear();
        QObject::connect(_otp.get(), &CustomerKhataOtpController::finished, _otp.get(),
                         [this](const CustomerKhataOtpResult& closedWith) { _finished.append(closedWith); });
    }

    // Unlike the approval offer, the status body is flat, with no data object around it.
    void answerPolls(const char* status)
    {
        _backend.setReply(QStringLiteral("GET"), statusRoute,
                          replyWith(200, {{"approval_id", 315}, {"status", status}}));
    }

    // One tick of the poll timer, and its answer handled.
    void poll()
    {
        // Counting first lets poll work at any point in a test: with two polls already made, it
        // waits for the third.
        const auto before = _backend.requestsTo(QStringLiteral("GET"), statusRoute).size();
        _clock.advance(CustomerKhataOtpController::pollInterval);
        waitForRequests(QStringLiteral("GET"), statusRoute, static_cast<int>(before) + 1);
        // The request reaching the backend doesn't mean its answer has been processed. Waiting for
        // isPollInFlight to drop lets callers check the state straight after poll returns.
        ASSERT_TRUE(test::waitUntil(_otp.get(), &CustomerKhataOtpController::changed,
                                    [&] { return !_otp->state().isPollInFlight; }));
    }

    // An empty optional means finished has not fired. A cancelled run differs: it gives a default
    // CustomerKhataOtpResult.
    std::optional<CustomerKhataOtpResult> result() const
    {
        if (_finished.isEmpty()) {
            return std::nullopt;
        }
        return _finished.first();
    }

    test::ScriptedManagerAuthoriser _manager;
    std::unique_ptr<CustomerKhataOtpController> _otp;
    QList<CustomerKhataOtpResult> _finished;
};

TEST_F(CustomerApproval, CustomerApprovesOnThePhone)
{
    start();
    EXPECT_EQ(_otp->state().phase, KhataOtpPhase::waiting);
    ASSERT_TRUE(_otp->state().approvalId);
    // The whole body is compared, so any field sent besides the amount would fail the test.
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), requestRoute)[0].json(), (Json{{"amount", 1500.0}}));

    // Allows up to three polls for the approval to arrive, and stops once finished has fired
    // because poll expects a further status request each time.
    for (int tick = 0; tick < 3 && _finished.isEmpty(); ++tick) {
        poll();
    }

    EXPECT_EQ(result(), (CustomerKhataOtpResult{true, _otp->state().approvalId, std::nullopt, false}));
    EXPECT_EQ(_otp->state().phase, KhataOtpPhase::closed);
}

struct OutcomeCase {
    const char* name;
    test::ScriptedReply request;
    const char* pollStatus; // null: polling never starts
    std::optional<QString> message;
};

class Outcomes : public CustomerApproval, public ::testing::WithParamInterface<OutcomeCase> { };

// Checks that an outcome with a message freezes the run. The countdown value and poll count are
// noted, 10 seconds pass, and both must be unchanged. A case without a message must still be
// waiting after the same time.
TEST_P(Outcomes, EndWithTheirMessageAndStopBothTimers)
{
    const OutcomeCase& outcome = GetParam();
    _backend.setReply(QStringLiteral("POST"), requestRoute, outcome.request);
    start();
    if (outcome.pollStatus != nullptr) {
        answerPolls(outcome.pollStatus);
        poll();
    }
    EXPECT_EQ(_otp->state().message, outcome.message);
    const int remaining = _otp->state().remainingSeconds;
    const auto polls = _backend.requestsTo(QStringLiteral("GET"), statusRoute).size();
    _clock.advanceMs(10000);
    test::runPostedEvents();
    if (outcome.message) {
        EXPECT_EQ(_otp->state().phase, KhataOtpPhase::ended);
        EXPECT_EQ(_otp->state().remainingSeconds, remaining);
        EXPECT_EQ(_backend.requestsTo(QStringLiteral("GET"), statusRoute).size(), polls);
    } else {
        EXPECT_EQ(_otp->state().phase, KhataOtpPhase::waiting);
    }
    // Holds for failures too: an ended run keeps its message on the controller and doesn't close
    // by itself.
    EXPECT_TRUE(_finished.isEmpty());
}

// A missing approval id shows the server's own message as it stands, or a fixed text if there is
// none. A refused request puts "Failed to dispatch WhatsApp request: " in front of the server's
// message. An unknown status such as "viewed" is not an error and changes nothing.
INSTANTIATE_TEST_SUITE_P(
    CustomerApproval, Outcomes,
    ::testing::Values(
        OutcomeCase{"declined", CustomersFixture::replyWith(200, approvalOffer()), "rejected",
                    QStringLiteral("Charge authorization declined by customer on WhatsApp.")},
        OutcomeCase{"expired", CustomersFixture::replyWith(200, approvalOffer()), "expired",
                    QStringLiteral("Authorization request expired or was cancelled.")},
        OutcomeCase{"cancelledOnTheBackEnd", CustomersFixture::replyWith(200, approvalOffer()), "cancelled",
                    QStringLiteral("Authorization request expired or was cancelled.")},
        OutcomeCase{"unknownStatusKeepsWaiting", CustomersFixture::replyWith(200, approvalOffer()), "viewed",
                    std::nullopt},
        OutcomeCase{
            "noApprovalIdWithMessage",
            CustomersFixture::replyWith(200, {{"success", true}, {"data", {{"message", "Customer has no WhatsApp."}}}}),
            nullptr, QStringLiteral("Customer has no WhatsApp.")},
        OutcomeCase{"noApprovalId", CustomersFixture::replyWith(200, {{"success", true}, {"data", Json::object()}}),
                    nullptr, QStringLiteral("Could not initiate customer authorization.")},
        OutcomeCase{
            "requestRefused",
            CustomersFixture::replyWith(
                422, {{"success", false}, {"message", "House Credit is not enabled for this customer."}}),
            nullptr,
            QStringLiteral("Failed to dispatch WhatsApp request: House Credit is not enabled for this customer.")}),
    test::paramCaseName<OutcomeCase>);

TEST_F(CustomerApproval, StatusIsReadInAnyCase)
{
    _backend.setReply(QStringLiteral("POST"), requestRoute, replyWith(200, approvalOffer()));
    answerPolls("APPROVED");
    start();
    poll();
    EXPECT_EQ(result(), (CustomerKhataOtpResult{true, 315, std::nullopt, false}));
}

TEST_F(CustomerApproval, CountdownRunsFromTheOfferedTimeoutThenEnds)
{
    _backend.setReply(QStringLiteral("POST"), requestRoute, replyWith(200, approvalOffer(2)));
    answerPolls("pending");
    start();
    EXPECT_EQ(_otp->state().remainingSeconds, 2);
    // Zero is reached after two ticks without ending the run. The timeout message comes on the
    // next tick, 3 seconds in for a 2 second offer.
    _clock.advanceMs(2000);
    EXPECT_EQ(_otp->state().remainingSeconds, 0);
    EXPECT_FALSE(_otp->state().message);
    _clock.advanceMs(1000);
    EXPECT_EQ(_otp->state().message,
              QStringLiteral("Customer authorization timed out. Use Supervisor Override or retry."));
}

TEST_F(CustomerApproval, AtMostOnePollIsInFlightAndFailedPollsAreRetried)
{
    _backend.setReply(QStringLiteral("POST"), requestRoute, replyWith(200, approvalOffer()));
    start();
    // Holding the answer keeps the first poll in flight while the clock moves on, so the count
    // staying at 1 shows that later ticks send nothing.
    const auto held = _backend.holdNext(QStringLiteral("GET"), statusRoute);
    _clock.advance(CustomerKhataOtpController::pollInterval);
    waitForRequests(QStringLiteral("GET"), statusRoute);
    _clock.advanceMs(4500);
    test::runPostedEvents();
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("GET"), statusRoute).size(), 1);
    _backend.setReply(QStringLiteral("GET"), statusRoute, replyWith(500, {{"success", false}}));
    held->release();
    ASSERT_TRUE(test::waitUntil(_otp.get(), &CustomerKhataOtpController::changed,
                                [&] { return !_otp->state().isPollInFlight; }));
    // This succeeds only if another request goes out, which shows that a finished poll frees the
    // next tick to try again. The 500 reply neither ends the run nor sets a message.
    poll();
    EXPECT_EQ(_otp->state().phase, KhataOtpPhase::waiting);
    EXPECT_FALSE(_otp->state().message);
}

TEST_F(CustomerApproval, CancelWithdrawsAKnownRequest)
{
    start();
    const qint64 approvalId = *_otp->state().approvalId;
    _otp->cancel();
    EXPECT_EQ(result(), CustomerKhataOtpResult{});
    // The result is already there when cancel returns, but the DELETE has to be waited for.
    waitForRequests(QStringLiteral("DELETE"), QStringLiteral("/approvals/%1").arg(approvalId));
}

TEST_F(CustomerApproval, CancelWhileSendingWithdrawsNothingAndIgnoresTheLateAnswer)
{
    const auto held = _backend.holdNext(QStringLiteral("POST"), requestRoute);
    // Uses make instead of start, since start would block on the answer being held. The task is
    // kept and awaited after the release, so the late answer has been handled before the checks
    // run.
    make();
    QCoro::Task<> sending = _otp->dispatchRequest();
    // Cancelling only once the backend holds the request makes sure it was really sent, and not
    // stopped beforehand.
    ASSERT_TRUE(test::waitUntil(held.get(), &test::ReplyHold::requestHeld, [&] { return held->isHolding(); }));
    _otp->cancel();
    held->release();
    test::await(std::move(sending));

    EXPECT_EQ(result(), CustomerKhataOtpResult{});
    EXPECT_EQ(_otp->state().phase, KhataOtpPhase::closed);
    EXPECT_FALSE(_otp->state().approvalId);
    EXPECT_TRUE(_backend.requestsTo(QStringLiteral("DELETE"), statusRoute).isEmpty());
}

TEST_F(CustomerApproval, SupervisorOverrideClosesWithThePin)
{
    test::ScriptedManagerAuthoriser manager(QStringLiteral("482913"));
    start(&manager);
    test::await(_otp->supervisorOverride());

    EXPECT_EQ(manager.questions(),
              (QList<test::ScriptedManagerAuthoriser::Question>{
                  {QStringLiteral("Supervisor Override: Khata charge for Imran Qureshi"),
                   QStringLiteral("khata_override"), 1500}}));
    // The approval id from start is left out of the result: an override carries the PIN and the
    // final true flag instead.
    EXPECT_EQ(result(), (CustomerKhataOtpResult{true, std::nullopt, QStringLiteral("482913"), true}));
    EXPECT_TRUE(_backend.requestsTo(QStringLiteral("DELETE"), statusRoute).isEmpty());
}

// The default _manager is built without a PIN, and an override that brings none must leave the
// customer's request running.
TEST_F(CustomerApproval, ACancelledOverrideKeepsWaiting)
{
    start();
    test::await(_otp->supervisorOverride());
    EXPECT_TRUE(_finished.isEmpty());
    EXPECT_EQ(_otp->state().phase, KhataOtpPhase::waiting);
}

// The customer answers while the manager dialog is open: nothing closes
// until it has closed; then a PIN wins, else the customer's answer applies.
struct HeldCase {
    const char* name;
    const char* status;
    std::optional<QString> pin;
    std::optional<CustomerKhataOtpResult> result;
    std::optional<QString> message;
};

class AnswerDuringOverride : public CustomerApproval, public ::testing::WithParamInterface<HeldCase> { };

TEST_P(AnswerDuringOverride, WaitsForTheManagerDialog)
{
    const HeldCase& held = GetParam();
    _backend.setReply(QStringLiteral("POST"), requestRoute, replyWith(200, approvalOffer()));
    test::ScriptedManagerAuthoriser manager;
    manager.holdAnswers();
    start(&manager);
    // The task runs until it waits on the manager, so the dialog is already open on the next line.
    QCoro::Task<> overriding = _otp->supervisorOverride();
    ASSERT_TRUE(manager.isOpen());
    answerPolls(held.status);
    poll();

    // The customer's answer has been handled by now, because poll waits for that, yet neither a
    // result nor a message may show.
    EXPECT_TRUE(_finished.isEmpty());
    EXPECT_FALSE(_otp->state().message);
    EXPECT_TRUE(manager.isOpen());

    manager.release(held.pin);
    test::await(std::move(overriding));
    EXPECT_EQ(result(), held.result);
    EXPECT_EQ(_otp->state().message, held.message);
}

// With "approved" and no PIN the result carries id 315; with a PIN the same approval gives way and
// the id is dropped. A decline without a PIN has no result, only the message.
INSTANTIATE_TEST_SUITE_P(
    CustomerApproval, AnswerDuringOverride,
    ::testing::Values(HeldCase{"approvedThenCancelled", "approved", std::nullopt,
                               CustomerKhataOtpResult{true, 315, std::nullopt, false}, std::nullopt},
                      HeldCase{"approvedThenPin", "approved", QStringLiteral("482913"),
                               CustomerKhataOtpResult{true, std::nullopt, QStringLiteral("482913"), true},
                               std::nullopt},
                      HeldCase{"declinedThenCancelled", "rejected", std::nullopt, std::nullopt,
                               QStringLiteral("Charge authorization declined by customer on WhatsApp.")}),
    test::paramCaseName<HeldCase>);

struct MaskCase {
    const char* phone;
    const char* masked;
};

class PhoneMask : public ::testing::TestWithParam<MaskCase> { };

TEST_P(PhoneMask, HidesTheMiddleOfLongNumbers)
{
    EXPECT_EQ(CustomerKhataOtpController::maskPhone(QString::fromUtf8(GetParam().phone)),
              QString::fromUtf8(GetParam().masked));
}

// Spaces are dropped, then the first four and last three characters stay around four bullets,
// whatever the number of characters hidden. "+92 300 1234567" becomes "+923001234567", where the
// plus counts as one of the four, so "+923" and "567" remain. Seven characters come back unmasked;
// eight is the shortest length shown masked.
INSTANTIATE_TEST_SUITE_P(CustomerApproval, PhoneMask,
                         ::testing::Values(MaskCase{"0300 1234567", "0300 \u2022\u2022\u2022\u2022 567"},
                                           MaskCase{"+92 300 1234567", "+923 \u2022\u2022\u2022\u2022 567"},
                                           MaskCase{"12 34 567", "1234567"},
                                           MaskCase{"12345678", "1234 \u2022\u2022\u2022\u2022 678"}));

TEST_F(CustomerApproval, ShowsTheChargesEffectOnTheAccount)
{
    start();
    EXPECT_DOUBLE_EQ(_otp->newBalance(), 5500);
    // 5000 - 5500 would be -500, but the amount left is expected to stop at 0.
    EXPECT_DOUBLE_EQ(_otp->availableAfter(), 0);
}

} // namespace
