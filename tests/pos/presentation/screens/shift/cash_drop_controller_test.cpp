/*
 * Checks the till's cash movement form, from its static rules up to a whole submission. The plain
 * tests call reasonsFor, textsFor and readAmount with no till behind them, while the CashDrop
 * fixture opens a shift and drives submit against a scripted back end, a scripted manager and a
 * captured cashier printer. A submission is judged by what it returns, by the controller's state
 * and by what reached the back end, the printer or the offline queue. One controller serves a
 * whole test, so a type and reason chosen once still hold for a later submission.
 */
#include "pos/presentation/screens/shift/cash_drop_controller.h"

#include "pos/presentation/screens/scripted_authoriser.h"
#include "pos/presentation/screens/shift/till_fixture.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/shift_notifier.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Both texts are compared in full with what the form shows, so a change of wording in the
// controller has to be made here too.
const QString amountMessage = QStringLiteral("Please enter a valid cash amount greater than zero.");
const QString notesMessage = QStringLiteral("Reason notes are required for till auditing.");

} // namespace

// The order of the reasons matters as well as their number: a paid-in sent without choosing a
// reason goes out as drawer_float_addition, the first of its list.
TEST(CashDropForm, TheTypeSetsItsFirstReasonAndItsTexts)
{
    const struct {
        const char* type;
        const char* reason;
        const char* verb;
        const char* button;
        int reasons;
    } cases[] = {
        {"paid_in", "drawer_float_addition", "Deposit", "Deposit Cash", 3},
        {"paid_out", "general_expense", "Withdraw", "Record Expense", 4},
    };
    for (const auto& testCase : cases) {
        const QString type = QString::fromLatin1(testCase.type);
        EXPECT_EQ(CashDropController::reasonsFor(type).first().code, QString::fromLatin1(testCase.reason));
        EXPECT_EQ(CashDropController::reasonsFor(type).size(), testCase.reasons);
        EXPECT_EQ(CashDropController::textsFor(type).amountVerb, QString::fromLatin1(testCase.verb));
        EXPECT_EQ(CashDropController::textsFor(type).submitLabel, QString::fromLatin1(testCase.button));
    }
}

TEST(CashDropForm, OnlyAFiniteAmountAboveZeroIsACashAmount)
{
    // The expected value is an optional, so a rejected text must give nullopt and not 0. " 1200.50
    // " shows that blanks around the number are ignored, and 1e999, beyond the largest double of
    // about 1.8e308, must be refused just like inf.
    const struct {
        const char* text;
        std::optional<double> amount;
    } cases[] = {
        {"250", 250},          {" 1200.50 ", 1200.5}, {"0", std::nullopt},    {"-50", std::nullopt},
        {"", std::nullopt},    {"   ", std::nullopt}, {"abc", std::nullopt},  {"NaN", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"-inf", std::nullopt}, {"1e999", std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(CashDropController::readAmount(QString::fromLatin1(testCase.text)), testCase.amount) << testCase.text;
    }
}

class CashDrop : public test::TillFixture {
protected:
    // _controller is initialised before this body runs, so it is built ahead of this openShift
    // call and has to find the shift later through shifts().
    CashDrop() { openShift(); }

    // Takes the raw texts of the form and waits for the coroutine to end, so a test can read the
    // state and the requests straight afterwards. An empty result stands for a bad form, a
    // cancelled manager or a movement that was refused.
    std::optional<CashDropResult> submit(const char* amount, const char* notes, test::ScriptedAuthoriser& manager)
    {
        return awaitPrinting(
            _controller.submit(QString::fromLatin1(amount), QString::fromLatin1(notes), manager, nullptr));
    }

    QList<Json> drops() const { return bodiesTo("POST", "/shifts/*/cash-drops"); }

    CashDropController _controller{shifts(), read(printerOrderDispatcherProvider), *_config};
};

TEST_F(CashDrop, ABadFormSaysWhyAndSendsNothing)
{
    // The last case has both faults, "nan" and no notes, and expects the amount message: the
    // amount is checked before the notes.
    const struct {
        const char* amount;
        const char* notes;
        const QString& message;
    } cases[] = {
        {"0", "Float top-up", amountMessage},   {"-50", "Float top-up", amountMessage},
        {"abc", "Float top-up", amountMessage}, {"NaN", "Float top-up", amountMessage},
        {"inf", "Float top-up", amountMessage}, {"", "Float top-up", amountMessage},
        {"250", "   ", notesMessage},           {"nan", "", amountMessage},
    };
    test::ScriptedAuthoriser manager;
    // Opening the shift may already have talked to the back end, so the record is emptied here;
    // otherwise the final check for no requests would count those too.
    _backend.clearRequests();
    for (const auto& testCase : cases) {
        EXPECT_EQ(submit(testCase.amount, testCase.notes, manager), std::nullopt) << testCase.amount;
        // The cases share one controller, so the notes case also shows that its message replaces
        // the amount message left by the case before it.
        EXPECT_EQ(_controller.state().errorText, testCase.message) << testCase.amount;
    }
    EXPECT_TRUE(_backend.requests().isEmpty());
    EXPECT_TRUE(manager.requests().isEmpty());
}

TEST_F(CashDrop, APaidInIsRecordedWithoutAManagerAndItsVoucherPrinted)
{
    test::ScriptedAuthoriser manager;
    const std::optional<CashDropResult> result = submit("2000", " Change from safe ", manager);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->success);
    EXPECT_TRUE(manager.requests().isEmpty());
    ASSERT_EQ(drops().size(), 1);
    // The whole body is compared, so an extra key such as manager_pin would fail the test just as
    // a wrong value would. The notes arrive without the blanks they were typed with.
    EXPECT_EQ(drops().first(),
              (Json{{"type", "paid_in"},
                    {"amount", 2000.0},
                    {"reason_code", "drawer_float_addition"},
                    {"reason_notes", "Change from safe"}}));
    const QByteArray voucher = test::await(_cashierPrinter.nextJob());
    EXPECT_TRUE(voucher.contains("Change from safe"));
    EXPECT_FALSE(_controller.state().isSubmitting);
}

TEST_F(CashDrop, APaidOutAsksTheManagerAndCarriesThePin)
{
    // Each type has its own list of reasons, so the type is changed before a reason is chosen.
    _controller.changeType(CashDropController::payOut);
    _controller.chooseReason(QStringLiteral("kitchen_expense"));
    // With no answers scripted, the first request already counts as a cancelled dialog, and
    // nothing may be posted.
    test::ScriptedAuthoriser cancelling;
    EXPECT_EQ(submit("1200", "Ice", cancelling), std::nullopt);
    EXPECT_TRUE(drops().isEmpty());

    test::ScriptedAuthoriser manager({managerPin});
    ASSERT_TRUE(submit("1200", "Ice", manager).has_value());
    ASSERT_EQ(manager.requests().size(), 1);
    // The typed 1200 is worded as Rs. 1,200.00 for the manager, and the action type is the chosen
    // reason's code, not the movement's type.
    EXPECT_EQ(manager.requests().first().description, QStringLiteral("Authorize Paid Out expense of Rs. 1,200.00"));
    EXPECT_EQ(manager.requests().first().actionType, QStringLiteral("kitchen_expense"));
    ASSERT_EQ(drops().size(), 1);
    // A missing key reads as the empty default, so it shows up as a failed comparison and not as
    // an exception.
    EXPECT_EQ(drops().first().value("manager_pin", ""), managerPin.toStdString());
    EXPECT_EQ(drops().first().value("reason_code", ""), "kitchen_expense");
}

TEST_F(CashDrop, AMovementTheBackEndDidNotRecordIsNeitherPrintedNorReturned)
{
    // The reply itself succeeds and only the success inside data is false, so the outcome has to
    // be read from the inner flag. An empty message makes the controller fall back on its own
    // text.
    const struct {
        const char* name;
        const char* message;
        const char* shown;
    } cases[] = {
        {"with a message", "Drawer is locked.", "Drawer is locked."},
        {"without one", "", "Cash movement was not recorded."},
    };
    for (const auto& testCase : cases) {
        _backend.setReply(
            QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops"),
            {.body = Json{{"success", true}, {"data", {{"success", false}, {"message", testCase.message}}}}});
        test::ScriptedAuthoriser manager;
        EXPECT_EQ(submit("500", "Change", manager), std::nullopt) << testCase.name;
        EXPECT_EQ(_controller.state().errorText, QString::fromUtf8(testCase.shown)) << testCase.name;
        EXPECT_FALSE(_controller.state().isSubmitting) << testCase.name;
    }
    EXPECT_TRUE(_cashierPrinter.jobs().isEmpty());
    // A queued action would send the movement again later, although the back end has answered that
    // it was not recorded.
    EXPECT_TRUE(queuedActions().isEmpty());
}

TEST_F(CashDrop, ARefusalShowsItsTextFormAndKeepsTheForm)
{
    _backend.setReply(
        QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops"),
        {.status = 422, .body = Json{{"success", false}, {"code", "LIMIT"}, {"message", "Over the petty limit."}}});
    test::ScriptedAuthoriser manager;
    EXPECT_EQ(submit("500", "Change", manager), std::nullopt);
    // After the replacement the expected text is "ApiException [LIMIT] (Status: 422): Over the
    // petty limit.", which joins the reply's code, status and message.
    EXPECT_EQ(_controller.state().errorText,
              QStringLiteral("Api[LIMIT] (Status: 422): Over the petty limit.")
                  .replace(QStringLiteral("Api["), QStringLiteral("ApiException [")));
    EXPECT_FALSE(_controller.state().isSubmitting);
}

TEST_F(CashDrop, OfflineAMovementIsRecordedHereAndQueuedOnce)
{
    // The link drops only after the fixture has opened the shift, so there is an active shift to
    // record the movement against.
    dropLink();
    test::ScriptedAuthoriser manager;
    const std::optional<CashDropResult> result = submit("500", "Change", manager);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->success);
    // Comparing the whole list rules out a second cash_drop as well as an action of another kind.
    EXPECT_EQ(queuedActions(), QStringList{QStringLiteral("cash_drop")});
}

TEST_F(CashDrop, OfflineAMovementTheLocalStoreRefusesShowsWhyAndQueuesNothing)
{
    // The shift was closed on this terminal behind the holder's back.
    rows(QStringLiteral("UPDATE local_shifts SET status = 'closed'"));
    dropLink();
    test::ScriptedAuthoriser manager;
    EXPECT_EQ(submit("300", "Change", manager), std::nullopt);
    // The form itself is valid, so this text comes from the failed local recording and not from
    // the checks on amount and notes.
    EXPECT_EQ(_controller.state().errorText, QStringLiteral("No active shift found to record cash drop."));
    EXPECT_TRUE(_cashierPrinter.jobs().isEmpty());
    EXPECT_TRUE(queuedActions().isEmpty());
}
