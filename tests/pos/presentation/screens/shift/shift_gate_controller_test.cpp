/*
 * Checks how the shift gate reads its form, chooses what to show and opens a shift. The table
 * tests build ShiftState values by hand and pass them to the static viewOf, so they need no
 * running till. ShiftGateOpening runs openShift, signOut and checkShift on the till fixture, then
 * looks at the posted bodies and at the state of the shift and auth holders. An unreadable float
 * does not block the opening: it counts as 0.
 */
#include "pos/presentation/screens/shift/shift_gate_controller.h"

#include "pos/presentation/screens/shift/till_fixture.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/shift_notifier.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Passing a shift makes the state active whatever the last flag says. The flag is there for a
// state that is active but holds no record.
ShiftState shiftState(bool isLoading, bool hasChecked, std::optional<ShiftSummary> shift = std::nullopt,
                      bool hasActiveShift = false)
{
    ShiftState state;
    state.isLoading = isLoading;
    state.hasChecked = hasChecked;
    state.hasActiveShift = hasActiveShift || shift.has_value();
    state.activeShift = std::move(shift);
    return state;
}

// An empty cashier or a missing elapsed time is allowed, to reach the fallbacks "Staff" and
// "Active" in the view.
ShiftSummary runningShift(const char* cashier, std::optional<QString> elapsed)
{
    ShiftSummary shift;
    shift.id = 41;
    shift.cashierName = QString::fromUtf8(cashier);
    shift.openingFloat = 5000;
    shift.elapsedDuration = std::move(elapsed);
    return shift;
}

} // namespace

TEST(ShiftGateController, ATypedFloatReadsAsAFiniteNumberElseZero)
{
    // -50 comes back unchanged: readFloat replaces only what is not a finite number and sets no
    // lower limit. 1e999 is too large for a double and reads as 0, as inf does.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"5000", 5000}, {"  2500 ", 2500}, {"-50", -50}, {"0", 0},   {"12.75", 12.75}, {"", 0},
        {"letters", 0}, {"NaN", 0},        {"nan", 0},   {"inf", 0}, {"-inf", 0},      {"1e999", 0},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ShiftGateController::readFloat(QString::fromLatin1(testCase.text)), testCase.expected)
            << testCase.text;
    }
}

TEST(ShiftGateController, BlankNotesAreNoNotes)
{
    EXPECT_EQ(ShiftGateController::readNotes(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(ShiftGateController::readNotes(QStringLiteral(" Morning shift ")), QStringLiteral("Morning shift"));
}

TEST(ShiftGateController, TheBodyFollowsTheCheckAndTheShift)
{
    using Body = ShiftGateView::Body;
    // Without a shift, isLoading and hasChecked decide the body together. Loading before the first
    // check shows verifying; loading after it keeps the form, so that a later check does not take
    // the form away, and only isOpening tells the difference.
    const struct {
        const char* name;
        ShiftState state;
        Body body;
        bool isOpening;
        const char* shiftLine;
        const char* cashier;
    } cases[] = {
        {"first check", shiftState(true, false), Body::verifying, true, "Shift #0 • Running for Active", "Staff"},
        {"a later check keeps the form", shiftState(true, true), Body::openForm, true, "Shift #0 • Running for Active",
         "Staff"},
        {"no shift", shiftState(false, true), Body::openForm, false, "Shift #0 • Running for Active", "Staff"},
        {"a running shift", shiftState(false, true, runningShift("Bilal Ahmed", QStringLiteral("5h 20m"))),
         Body::activeShift, false, "Shift #41 • Running for 5h 20m", "Bilal Ahmed"},
        {"no name, no elapsed time", shiftState(false, true, runningShift("", std::nullopt)), Body::activeShift, false,
         "Shift #41 • Running for Active", "Staff"},
        {"active without a record", shiftState(false, true, std::nullopt, true), Body::activeShift, false,
         "Shift #0 • Running for Active", "Staff"},
    };
    for (const auto& testCase : cases) {
        // The AuthState holds no session, so the prompt falls back to "Cashier", and a shift
        // without a cashier's name shows "Staff".
        const ShiftGateView view = ShiftGateController::viewOf(testCase.state, AuthState{});
        EXPECT_EQ(view.body, testCase.body) << testCase.name;
        EXPECT_EQ(view.isOpening, testCase.isOpening) << testCase.name;
        // The bullet in the line lies outside Latin-1, so the text has to be read as UTF-8.
        EXPECT_EQ(view.shiftLine, QString::fromUtf8(testCase.shiftLine)) << testCase.name;
        EXPECT_EQ(view.cashierOnDuty, QString::fromUtf8(testCase.cashier)) << testCase.name;
        EXPECT_EQ(view.floatPrompt, QStringLiteral("Enter starting float for Cashier")) << testCase.name;
    }
    EXPECT_EQ(ShiftGateController::viewOf(shiftState(false, true, std::nullopt, true), AuthState{}).openingFloat,
              QStringLiteral("Rs. 0.00"));
}

class ShiftGateOpening : public test::TillFixture {
protected:
    ShiftGateController _controller{shifts(), auth()};
};

TEST_F(ShiftGateOpening, OpensWithTheTypedFloatForTheSignedInCashier)
{
    EXPECT_EQ(ShiftGateController::viewOf(shifts().state(), auth().state()).floatPrompt,
              QStringLiteral("Enter starting float for Bilal Ahmed"));
    EXPECT_TRUE(test::await(_controller.openShift(QStringLiteral(" 2500 "), QStringLiteral("  "))));

    const QList<Json> opens = bodiesTo("POST", "/shifts");
    ASSERT_EQ(opens.size(), 1);
    // Blank notes leave the notes key out altogether, which the comparison of the whole body
    // proves. The user id comes from the signed-in session.
    EXPECT_EQ(opens.first(), (Json{{"opening_float", 2500.0}, {"user_id", 7}}));
    EXPECT_TRUE(shifts().state().hasActiveShift);
}

TEST_F(ShiftGateOpening, NotANumberOpensWithNothingInTheDrawer)
{
    // JSON has no way to write NaN, so the text has to become 0 before the body is built.
    EXPECT_TRUE(test::await(_controller.openShift(QStringLiteral("nan"), QStringLiteral(" Morning shift "))));
    ASSERT_EQ(bodiesTo("POST", "/shifts").size(), 1);
    EXPECT_EQ(bodiesTo("POST", "/shifts").first(),
              (Json{{"opening_float", 0.0}, {"user_id", 7}, {"notes", "Morning shift"}}));
}

TEST_F(ShiftGateOpening, SwitchingCashierSignsOutAndLeavesTheShiftOpen)
{
    openShift();
    test::await(_controller.signOut());
    EXPECT_FALSE(auth().state().session.has_value());
    // The shift is checked again after the sign-out, so the test does not rest only on the state
    // left by openShift.
    test::await(_controller.checkShift());
    EXPECT_TRUE(shifts().state().hasActiveShift);
}
