/*
 * Checks how the blind count's controller closes a shift: what it sends, when it turns to a
 * manager and which outcome it ends on. countOf() builds a count, count() hands it to the
 * controller, and closeShift() runs against scripted replies and a scripted manager. A queued
 * reply goes before the back end's usual answer, so a test queues only those that differ. The
 * denomination count also has a test of its own.
 */
#include "pos/presentation/screens/shift/blind_count_controller.h"

#include "pos/presentation/screens/scripted_authoriser.h"
#include "pos/presentation/screens/shift/denomination_count.h"
#include "pos/presentation/screens/shift/till_fixture.h"
#include "pos/providers/shift_notifier.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

const QString closePath = QStringLiteral("/shifts/*/close");

// Builds the count by single increments; keys that are not named stay at zero.
DenominationCount countOf(std::initializer_list<std::pair<const char*, int>> steps)
{
    DenominationCount count;
    for (const auto& [key, times] : steps) {
        for (int step = 0; step < times; ++step) {
            count.increment(QString::fromLatin1(key));
        }
    }
    return count;
}

// The outer success belongs to the envelope. The data inside can still report a failure, as
// requirePin does.
test::ScriptedReply closeAnswer(Json data)
{
    return {.body = Json{{"success", true}, {"data", std::move(data)}}};
}

// The count of 1 and the total of 2552.0 return in the text the manager is shown.
const Json requirePin = {{"success", false},
                         {"require_pin", true},
                         {"unsettled_count", 1},
                         {"unsettled_total", 2552.0},
                         {"message", "1 open order must be settled or overridden."}};

} // namespace

TEST(DenominationCount, CountsEveryKeyInListOrder)
{
    // 2 x 5000 + 3 x 100 + 7 coins at 1 each = 10307.
    DenominationCount count = countOf({{"5000", 2}, {"100", 3}, {"coins", 7}});
    EXPECT_EQ(count.totalCounted(), 10307);
    EXPECT_EQ(count.toJson().dump(), R"({"5000":2,"1000":0,"500":0,"100":3,"50":0,"20":0,"10":0,"coins":7})");
    EXPECT_EQ(count.amountOf(QStringLiteral("100")), 300);

    // A key at zero cannot go lower: the call returns false and the total is unchanged, so taking
    // off one 5000 afterwards gives 5307.
    EXPECT_FALSE(count.decrement(QStringLiteral("50")));
    EXPECT_TRUE(count.decrement(QStringLiteral("5000")));
    EXPECT_EQ(count.totalCounted(), 5307);
}

class BlindCount : public test::TillFixture {
protected:
    // The controller is a member and so exists before this body runs; the shift opens afterwards.
    BlindCount() { openShift(); }

    void count(const DenominationCount& counted) { _controller.takeCount(counted.totalCounted(), counted.toJson()); }

    BlindCountController _controller{shifts()};
};

TEST_F(BlindCount, TheCloseCarriesTheCountAndEndsOnTheZReport)
{
    count(countOf({{"5000", 2}, {"100", 3}, {"coins", 7}}));
    EXPECT_EQ(_controller.buttonLabel(), QStringLiteral("Reconcile & Close Shift (Rs. 10,307.00)"));
    test::ScriptedAuthoriser manager;
    const BlindCountOutcome outcome = test::await(_controller.closeShift(manager));

    EXPECT_TRUE(std::holds_alternative<ZReportData>(outcome));
    const auto closes = _backend.requestsTo(QStringLiteral("POST"), closePath);
    ASSERT_EQ(closes.size(), 1);
    // Compares the raw text, which also pins the order of the keys and the amount being sent as
    // 10307.0, not as an integer.
    EXPECT_EQ(closes.first().body,
              R"({"denominations":{"5000":2,"1000":0,"500":0,"100":3,"50":0,"20":0,"10":0,"coins":7},)"
              R"("counted_cash":10307.0})");
}

// Without a call to takeCount() the denominations are an empty object, not a list of keys at zero.
TEST_F(BlindCount, AnUntouchedCountSendsNoDenominations)
{
    test::ScriptedAuthoriser manager;
    test::await(_controller.closeShift(manager));
    ASSERT_EQ(bodiesTo("POST", "/shifts/*/close").size(), 1);
    EXPECT_EQ(bodiesTo("POST", "/shifts/*/close").first(),
              (Json{{"denominations", Json::object()}, {"counted_cash", 0.0}}));
}

TEST_F(BlindCount, OpenOrdersAreOverriddenByTheManagerWithTheSameCount)
{
    // 7 x 1000 + 100 + 10 = 7110, the amount the second request must repeat.
    count(countOf({{"1000", 7}, {"100", 1}, {"10", 1}}));
    // Only the first close is held up; the second, sent with the PIN, gets the usual answer with
    // its report.
    _backend.queueReply(QStringLiteral("POST"), closePath, closeAnswer(requirePin));
    test::ScriptedAuthoriser manager({managerPin});
    const BlindCountOutcome outcome = test::await(_controller.closeShift(manager));

    EXPECT_TRUE(std::holds_alternative<ZReportData>(outcome));
    ASSERT_EQ(manager.requests().size(), 1);
    EXPECT_EQ(manager.requests().first().description,
              QStringLiteral("Override 1 open order(s) totaling Rs. 2,552.00 to close shift"));
    EXPECT_EQ(manager.requests().first().actionType, QStringLiteral("open_orders_override"));
    const QList<Json> closes = bodiesTo("POST", "/shifts/*/close");
    ASSERT_EQ(closes.size(), 2);
    EXPECT_EQ(closes.at(1).value("manager_pin", ""), managerPin.toStdString());
    EXPECT_EQ(closes.at(1)["denominations"], closes.at(0)["denominations"]);
    EXPECT_EQ(closes.at(1)["counted_cash"], 7110.0);
}

TEST_F(BlindCount, AFailedCloseSaysWhyAndKeepsTheCount)
{
    const Json refusedAgain = requirePin;
    const struct {
        const char* name;
        QList<test::ScriptedReply> replies;
        QList<std::optional<QString>> manager;
        const char* shown;
    } cases[] = {
        {"manager cancelled",
         {closeAnswer(requirePin)},
         {},
         "Manager PIN authorization required to close shift "
         "with open orders."},
        {"refused again after the PIN",
         {closeAnswer(requirePin), closeAnswer(refusedAgain)},
         {QStringLiteral("482913")},
         "1 open order must be settled or overridden."},
        {"a failure without a message",
         {closeAnswer(Json{{"success", false}, {"message", ""}})},
         {},
         "Failed to reconcile shift."},
        {"a refusal",
         {{.status = 422, .body = Json{{"success", false}, {"code", "CLOSED"}, {"message", "Shift is closed."}}}},
         {},
         "ApiException [CLOSED] (Status: 422): Shift is closed."},
    };
    // Counted once for all the cases: 4 x 500 = 2000 has to survive each failed close to be there
    // for the next.
    count(countOf({{"500", 4}}));
    // The cases share one controller and one open shift. Each expects a different message, so an
    // error left over from the case before cannot pass.
    for (const auto& testCase : cases) {
        for (const test::ScriptedReply& reply : testCase.replies) {
            _backend.queueReply(QStringLiteral("POST"), closePath, reply);
        }
        // With an empty script the manager answers none, which is how the first case cancels.
        test::ScriptedAuthoriser manager(testCase.manager);
        const BlindCountOutcome outcome = test::await(_controller.closeShift(manager));
        EXPECT_TRUE(std::holds_alternative<BlindCountStays>(outcome)) << testCase.name;
        EXPECT_EQ(_controller.state().errorMessage, QString::fromUtf8(testCase.shown)) << testCase.name;
        EXPECT_FALSE(_controller.state().isBusy) << testCase.name;
        EXPECT_EQ(_controller.state().countedTotal, 2000) << testCase.name;
        EXPECT_TRUE(shifts().state().hasActiveShift) << testCase.name;
    }
}

TEST_F(BlindCount, AClosedShiftWithoutAReportTakesTheLockPath)
{
    // The order matters: the first case closes the shift, so the second, which queues no reply,
    // finds none open.
    const struct {
        const char* name;
        std::optional<test::ScriptedReply> reply;
    } cases[] = {
        {"success without a report", closeAnswer(Json{{"success", true}, {"message", "Shift closed."}})},
        {"nothing left to close", std::nullopt},
    };
    for (const auto& testCase : cases) {
        if (testCase.reply) {
            _backend.queueReply(QStringLiteral("POST"), closePath, *testCase.reply);
        }
        test::ScriptedAuthoriser manager;
        const BlindCountOutcome outcome = test::await(_controller.closeShift(manager));
        EXPECT_TRUE(std::holds_alternative<BlindCountClosedWithoutReport>(outcome)) << testCase.name;
        // A missing report is not an error here, so no message may be left on the screen.
        EXPECT_EQ(_controller.state().errorMessage, std::nullopt) << testCase.name;
        EXPECT_FALSE(_controller.state().isBusy) << testCase.name;
    }
}
