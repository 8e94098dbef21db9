/*
 * Checks how an AuthState becomes what the PIN pad shows and which action a key press has, without
 * opening a window. Small helpers build bare states, and tables of rows hand them to
 * PinPadController's static functions and compare the greeting, prompt, dots, pad availability and
 * key action. No controller instance carries anything from one row to the next, so rows can be
 * added or reordered freely. The last test covers the connectivity display, which works from a
 * ConnectivityStatus instead.
 */
#include "pos/presentation/screens/auth/pin_pad_controller.h"

#include "pos/providers/connectivity_provider.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Sets just the name and the role, which decide the greeting and the PIN length in the tables
// below; other fields keep their defaults.
StaffUser member(const char* name, const char* role)
{
    StaffUser staff;
    staff.name = QString::fromUtf8(name);
    staff.role = QString::fromUtf8(role);
    return staff;
}

const StaffUser cashier = member("Bilal Ahmed", "Cashier");
const StaffUser manager = member("Sana Raza", "Manager");

// The defaults describe a pad at rest: no digits, no lockout, no error, nothing loading. A row
// names what sets it apart, but the earlier arguments must be spelled out to reach a later one, as
// the verifying rows do.
AuthState stateWith(std::optional<StaffUser> selected, const char* pin = "", int lockout = 0,
                    std::optional<QString> error = std::nullopt, bool isLoading = false)
{
    AuthState state;
    state.selectedStaff = std::move(selected);
    state.enteredPin = QString::fromLatin1(pin);
    state.lockoutSecondsRemaining = lockout;
    state.errorMessage = std::move(error);
    state.isLoading = isLoading;
    return state;
}

} // namespace

// The greeting takes the first word of the name and the role picks the prompt: 4 digits for a
// cashier or nobody, 6 for a manager or an owner, whose role is written in lower case here. A
// lockout replaces the prompt but keeps the greeting.
TEST(PinPadController, GreetingAndPromptFollowTheSelectionAndTheLockout)
{
    const struct {
        const char* name;
        AuthState state;
        const char* greeting;
        const char* prompt;
        bool isDanger;
    } cases[] = {
        {"nobody selected", stateWith(std::nullopt), "Staff Sign In", "Enter your 4-digit security PIN", false},
        {"a cashier", stateWith(cashier), "Hello, Bilal", "Enter your 4-digit security PIN", false},
        {"a manager", stateWith(manager), "Hello, Sana", "Enter your 6-digit Manager PIN", false},
        {"a lockout wins", stateWith(manager, "", 27), "Hello, Sana", "Terminal locked. Please wait 27s", true},
        {"a one-word name", stateWith(member("Owner", "owner")), "Hello, Owner", "Enter your 6-digit Manager PIN",
         false},
    };
    for (const auto& testCase : cases) {
        const PinPadView view = PinPadController::viewOf(testCase.state);
        EXPECT_EQ(view.greeting, QString::fromUtf8(testCase.greeting)) << testCase.name;
        EXPECT_EQ(view.prompt, QString::fromUtf8(testCase.prompt)) << testCase.name;
        EXPECT_EQ(view.isPromptDanger, testCase.isDanger) << testCase.name;
    }
}

// The dot count follows the role and the filled dots follow the digits: a cashier with "12" gets 4
// dots, 2 of them filled. A full entry does not disable the pad by itself; loading or a lockout
// does. An error leaves it enabled, so the next try can be typed.
TEST(PinPadController, DotsCountTheExpectedLengthAndFillPerDigit)
{
    const struct {
        const char* name;
        AuthState state;
        int dots;
        int filled;
        bool isError;
        bool isVerifying;
        bool isPadEnabled;
    } cases[] = {
        {"nobody selected", stateWith(std::nullopt), 4, 0, false, false, true},
        {"a cashier mid-entry", stateWith(cashier, "12"), 4, 2, false, false, true},
        {"a manager with six", stateWith(manager, "482913"), 6, 6, false, false, true},
        {"a refusal", stateWith(cashier, "", 0, QStringLiteral("Incorrect PIN.")), 4, 0, true, false, true},
        {"verifying", stateWith(cashier, "1234", 0, std::nullopt, true), 4, 4, false, true, false},
        {"locked out", stateWith(cashier, "", 12), 4, 0, false, false, false},
    };
    for (const auto& testCase : cases) {
        const PinPadView view = PinPadController::viewOf(testCase.state);
        EXPECT_EQ(view.dotCount, testCase.dots) << testCase.name;
        EXPECT_EQ(view.filledDots, testCase.filled) << testCase.name;
        EXPECT_EQ(view.isError, testCase.isError) << testCase.name;
        EXPECT_EQ(view.isVerifying, testCase.isVerifying) << testCase.name;
        EXPECT_EQ(view.isPadEnabled, testCase.isPadEnabled) << testCase.name;
    }
}

// Loading and lockout silence even Escape, so the digits cannot change under a running
// verification. Enter asks for at least one digit, not for the full length: "12" of a cashier's 4
// already submits.
TEST(PinPadController, KeyTable)
{
    using Action = PinPadController::KeyAction;
    // The rows hold references to these four states, so the states must outlive the table.
    const AuthState idle = stateWith(cashier);
    const AuthState typed = stateWith(cashier, "12");
    const AuthState verifying = stateWith(cashier, "1234", 0, std::nullopt, true);
    const AuthState lockedOut = stateWith(cashier, "1", 20);
    const struct {
        const char* name;
        const AuthState& state;
        int key;
        bool isAutoRepeat;
        Action action;
    } cases[] = {
        {"a main-row or keypad digit", idle, Qt::Key_7, false, Action::digit},
        {"zero", idle, Qt::Key_0, false, Action::digit},
        {"a held digit repeating", typed, Qt::Key_7, true, Action::none},
        {"Backspace", typed, Qt::Key_Backspace, false, Action::backspace},
        {"Delete", typed, Qt::Key_Delete, false, Action::backspace},
        {"Return with digits", typed, Qt::Key_Return, false, Action::submit},
        {"keypad Enter with digits", typed, Qt::Key_Enter, false, Action::submit},
        {"Enter with no digit", idle, Qt::Key_Enter, false, Action::none},
        {"Escape", typed, Qt::Key_Escape, false, Action::clear},
        {"a letter", typed, Qt::Key_A, false, Action::none},
        {"a digit while verifying", verifying, Qt::Key_1, false, Action::none},
        {"Escape while verifying", verifying, Qt::Key_Escape, false, Action::none},
        {"a digit locked out", lockedOut, Qt::Key_1, false, Action::none},
        {"Backspace locked out", lockedOut, Qt::Key_Backspace, false, Action::none},
        {"Enter locked out", lockedOut, Qt::Key_Return, false, Action::none},
        {"Escape locked out", lockedOut, Qt::Key_Escape, false, Action::none},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(PinPadController::keyAction(testCase.state, testCase.key, testCase.isAutoRepeat), testCase.action)
            << testCase.name;
    }
}

// A status nobody has set yet and a failed monitor both show as online, because neither proves
// that the link is down. Of the four statuses here, just the reported link type "none" shows
// offline.
TEST(PinPadController, OfflineOnlyWhenKnownToBeDown)
{
    EXPECT_TRUE(PinPadController::showsOnline(ConnectivityStatus{}));
    EXPECT_TRUE(PinPadController::showsOnline(ConnectivityStatus::failure(QStringLiteral("no monitor"))));
    EXPECT_TRUE(PinPadController::showsOnline(ConnectivityStatus::fromLinkTypes({QStringLiteral("wifi")})));
    EXPECT_FALSE(PinPadController::showsOnline(ConnectivityStatus::fromLinkTypes({QStringLiteral("none")})));
}
