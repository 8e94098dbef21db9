/*
 * Checks how the till control centre picks the next step, words a shift's figures and fetches the
 * X report. The plain tests feed tables of values to static functions; needsResolution and
 * nextStep are checked side by side, since the first tells whether to ask about open orders and
 * the second turns the answer into a step. The ShiftControlCenter fixture adds a controller on the
 * till's shift, auth, orders and config, for the parts that talk to the back end or change the
 * state of other holders.
 */
#include "pos/presentation/screens/shift/shift_control_center_controller.h"

#include "core/services/log_capture.h"
#include "pos/presentation/screens/shift/till_fixture.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/shift_notifier.h"
#include "support/await.h"
#include "support/pinned_time_zone.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

using Action = ShiftResolutionAction;
using Step = TillNextStep;
using Row = TillOperation;

} // namespace

TEST(ShiftControlCenterController, EachRowAndAnswerLeadsToItsStep)
{
    // An empty outcome means either that nothing was asked or that the question was dismissed. For
    // endOfShift the number of open orders tells them apart: 0 leads on to blindCount, 2 to
    // refreshAndStay.
    const std::optional<Action> none;
    // The two rows differ in two ways. A handover asks even with 0 open orders, while the end of
    // shift asks only when some are open; and the answer wasted leads to blindCount from the end
    // of shift but to refreshAndStay from a handover.
    const struct {
        const char* name;
        Row row;
        qint64 openOrders;
        std::optional<Action> outcome;
        bool asksResolution;
        Step step;
    } cases[] = {
        {"end, nothing open", Row::endOfShift, 0, none, false, Step::blindCount},
        {"end, settled", Row::endOfShift, 2, Action::settled, true, Step::ordersHub},
        {"end, handed over", Row::endOfShift, 2, Action::handedOver, true, Step::lockToPinPad},
        {"end, wasted", Row::endOfShift, 2, Action::wasted, true, Step::blindCount},
        {"end, dismissed", Row::endOfShift, 2, none, true, Step::refreshAndStay},
        {"handover, nothing open", Row::handover, 0, Action::handedOver, true, Step::lockToPinPad},
        {"handover, settled", Row::handover, 1, Action::settled, true, Step::ordersHub},
        {"handover, handed over", Row::handover, 1, Action::handedOver, true, Step::lockToPinPad},
        {"handover, wasted", Row::handover, 1, Action::wasted, true, Step::refreshAndStay},
        {"handover, dismissed", Row::handover, 0, none, true, Step::refreshAndStay},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ShiftControlCenterController::needsResolution(testCase.row, testCase.openOrders),
                  testCase.asksResolution)
            << testCase.name;
        EXPECT_EQ(ShiftControlCenterController::nextStep(testCase.row, testCase.openOrders, testCase.outcome),
                  testCase.step)
            << testCase.name;
    }
}

TEST(ShiftControlCenterController, TheOpeningTimeIsTheClockTimeOfTheShiftsStart)
{
    // A POSIX zone counts its offset westwards, so "<+05>-5" lies five hours ahead of UTC. Pinning
    // it keeps the expected times independent of the machine: 04:05:33Z becomes 09:05, and
    // 06:05:33+02:00 is that same moment.
    const test::PinnedTimeZone karachi("<+05>-5");
    const struct {
        const char* openedAt;
        const char* shown;
    } cases[] = {
        {"2024-05-01T09:05:33", "09:05"},       // no zone: as written
        {"2024-05-01 09:05:33", "09:05"},       // no zone: as written
        {"2024-05-01T04:05:33Z", "09:05"},      // UTC, shown in Karachi time
        {"2024-05-01T04:05:33.250Z", "09:05"},  // with milliseconds
        {"2024-05-01T09:05:33+05:00", "09:05"}, // the local zone itself
        {"2024-05-01T06:05:33+02:00", "09:05"}, // another zone
        {"09:05", "09:05"},                     // too short: whole
        {"", ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ShiftControlCenterController::openedAtTime(QString::fromLatin1(testCase.openedAt)),
                  QString::fromLatin1(testCase.shown))
            << testCase.openedAt;
    }
}

TEST(ShiftControlCenterController, TheTerminalIsNamedByPreferenceElseByNumber)
{
    ShiftSummary numbered;
    numbered.terminalId = 3;
    EXPECT_EQ(ShiftControlCenterController::terminalLabel(QStringLiteral("Front Counter"), numbered),
              QStringLiteral("Front Counter"));
    EXPECT_EQ(ShiftControlCenterController::terminalLabel(QString(), numbered), QStringLiteral("Terminal #3"));
    // With neither a preferred name nor a terminal number the label ends at its last fallback.
    EXPECT_EQ(ShiftControlCenterController::terminalLabel(QString(), ShiftSummary{}), QStringLiteral("Main Terminal"));
}

class ShiftControlCenter : public test::TillFixture {
protected:
    ShiftControlCenterController _controller{shifts(), auth(), read(ordersProvider), *_config};
};

TEST_F(ShiftControlCenter, ShowsTheShiftsFiguresAndWarnsOfOpenOrders)
{
    ShiftSummary shift;
    shift.id = 41;
    shift.businessDate = QStringLiteral("2025-03-09");
    shift.cashierName = QStringLiteral("Bilal Ahmed");
    shift.openedAt = QStringLiteral("2025-03-09 09:00:00");
    shift.totalOrdersCount = 4;
    shift.settledOrdersCount = 3;
    shift.unsettledCount = 1;
    const TillShiftView view = _controller.viewOf(shift);
    // The summary carries no terminalId, so the subtitle shows the Main Terminal fallback in place
    // of a number.
    EXPECT_EQ(view.subtitle, QStringLiteral("Shift #41 • Main Terminal • Date: 2025-03-09"));
    EXPECT_EQ(view.openedAt, QStringLiteral("Shift Opened: 09:00"));
    EXPECT_EQ(view.openUnpaid, QStringLiteral("1"));
    EXPECT_TRUE(view.hasOpenUnpaid);
    EXPECT_EQ(view.warningBanner,
              QStringLiteral("1 open unpaid order(s) must be settled or transferred before closing register"));

    // Only unsettledCount changes here, while the totals still say 4 orders with 3 settled. The
    // warning must follow this count and not the difference of the other two.
    shift.unsettledCount = 0;
    EXPECT_FALSE(_controller.viewOf(shift).hasOpenUnpaid);
    EXPECT_EQ(_controller.viewOf(shift).warningBanner, std::nullopt);
}

TEST_F(ShiftControlCenter, TheXReportCarriesThePinInItsQueryAndNoLogLineShowsIt)
{
    openShift();
    // Capturing starts before the first fetch and lasts to the end of the test, so it covers the
    // accepted and the refused request alike.
    const test::LogCapture log;
    const XReportOutcome report = test::await(_controller.fetchXReport(managerPin));
    ASSERT_TRUE(std::holds_alternative<XReportData>(report));
    const auto requests = _backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/shifts/*/x-report"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().query, QStringLiteral("manager_pin=") + managerPin);

    _backend.setReply(
        QStringLiteral("GET"), QStringLiteral("/shifts/*/x-report"),
        {.status = 403,
         .body = Json{{"success", false}, {"code", "MANAGER_PIN_REQUIRED"}, {"message", "Manager PIN is invalid."}}});
    const XReportOutcome refused = test::await(_controller.fetchXReport(QStringLiteral("000000")));
    // A refusal comes back as an alternative of the outcome. The assertion has to stop the test on
    // any other one, since std::get would throw.
    ASSERT_TRUE(std::holds_alternative<XReportFailure>(refused));
    EXPECT_EQ(std::get<XReportFailure>(refused).notice,
              QStringLiteral("Failed to load X-Report: ApiException [MANAGER_PIN_REQUIRED] (Status: 403): Manager PIN "
                             "is invalid."));
    // The PIN travels in the query, so logging a request with its full address would reveal it;
    // both the accepted and the refused PIN are searched for.
    EXPECT_TRUE(log.linesContaining(managerPin).isEmpty());
    EXPECT_TRUE(log.linesContaining(QStringLiteral("000000")).isEmpty());
}

TEST_F(ShiftControlCenter, AStepPreparesTheLockOrTheHubsFilter)
{
    // The hub's filter is checked first because lockToPinPad then ends the session.
    _controller.prepare(TillNextStep::ordersHub);
    EXPECT_EQ(read(ordersProvider).state().statusFilter, QStringLiteral("unpaid"));
    _controller.prepare(TillNextStep::lockToPinPad);
    EXPECT_FALSE(auth().state().session.has_value());
}
