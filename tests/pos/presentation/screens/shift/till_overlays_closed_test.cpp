/*
 * Runs one parameterised test over pairs of a till overlay and a way of leaving it, and checks
 * that the register takes the very next tap. Each case opens a shift, puts up the register,
 * reaches the overlay through the control centre and leaves it. The test then waits until the
 * overlay's content is gone, settles the window and taps the register's orders button. An overlay
 * opened from the control centre may leave that sheet standing beneath it, which is the state the
 * tap has to cope with.
 */
#include "pos/presentation/screens/shift/till_screen_fixture.h"

#include "pos/repositories/param_case_name.h"
#include "support/tap.h"
#include "ui/route.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

enum class TillOverlay { controlCentre, managerPin, xReport, cashDrop, handover, blindCount };

// How the overlay is left: its own button ("Cancel", "Return to Register"),
// the close button in its header, a tap on the barrier beside it, Escape, or
// its operation done, which closes it and the control centre under it.
enum class WayOut { ownButton, closeButton, tapBeside, escape, done };

// The pairs are not free to combine: ownButton fails the test for the control centre and the
// handover, and done types into the cash drop's fields, so it fits cashDrop alone.
struct TillOverlayClosed {
    const char* name;
    TillOverlay overlay;
    WayOut way;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct; without it a failing case would be printed as raw bytes.
void PrintTo(const TillOverlayClosed& value, std::ostream* out)
{
    *out << value.name;
}

// The till with the real manager PIN dialog, on the register, its till open.
class TillOverlaysClosed : public test::TillScreenFixture, public ::testing::WithParamInterface<TillOverlayClosed> {
protected:
    // With the scripted manager the authorisation entry would be overridden, and the cases that
    // wait for "managerPinDialog" would have no dialog to act on.
    TillOverlaysClosed()
        : TillScreenFixture(Manager::pinDialog)
    {
    }

    // Opens the overlay from the register and returns its content.
    QWidget* open(TillOverlay overlay)
    {
        // A failed ASSERT in these helpers ends only the helper, so this method runs on; the null
        // check on its result in the test is what stops the case.
        startAtRegister();
        openTillCentre();
        switch (overlay) {
        case TillOverlay::controlCentre:
            return shown(QStringLiteral("shiftControlCenterSheet"));
        case TillOverlay::managerPin:
            tapShown(QStringLiteral("tillOperation2"));
            return shown(QStringLiteral("managerPinDialog"));
        case TillOverlay::xReport:
            tapShown(QStringLiteral("tillOperation2"));
            typeManagerPin(QStringLiteral("x_report_view"), managerPin);
            return shown(QStringLiteral("xReportDialog"));
        case TillOverlay::cashDrop:
            tapShown(QStringLiteral("tillOperation1"));
            return shown(QStringLiteral("cashDropDialog"));
        case TillOverlay::handover:
            tapShown(QStringLiteral("tillOperation3"));
            return shown(QStringLiteral("shiftResolutionDialog"));
        case TillOverlay::blindCount:
            tapShown(QStringLiteral("tillOperation4"));
            return shown(QStringLiteral("blindCountSheet"));
        }
        return nullptr;
    }

    void leave(QWidget* content, TillOverlay overlay, WayOut way)
    {
        switch (way) {
        case WayOut::ownButton:
            _tapOwnButton(overlay);
            break;
        case WayOut::closeButton:
            // The search starts at the route holding the content, because the control centre
            // beneath has a close button of the same name and a search of the whole window could
            // find that one.
            test::tapOnScreen(Route::of(content)->findChild<QAbstractButton*>(QStringLiteral("kestroModalClose")));
            break;
        case WayOut::tapBeside:
            test::tapOnScreen(&_window, QPoint(2, _window.height() - 2));
            break;
        case WayOut::escape: {
            // Sent straight to the content, so no keyboard focus is needed; if the content ignores
            // the key, Qt offers it to the parent widgets in turn.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(content, &escape);
            break;
        }
        case WayOut::done:
            // The note typed here is the text the test looks for in the printed voucher, so the
            // two have to change together.
            typeInto(QStringLiteral("cashDropAmountField"), QStringLiteral("500"));
            typeInto(QStringLiteral("cashDropNotesField"), QStringLiteral("Change from safe"));
            tapShown(QStringLiteral("cashDropSubmitButton"));
            break;
        }
    }

private:
    void _tapOwnButton(TillOverlay overlay)
    {
        switch (overlay) {
        case TillOverlay::managerPin:
            tapShown(QStringLiteral("managerPinCancelButton"));
            break;
        case TillOverlay::xReport:
            tapShown(QStringLiteral("returnToRegisterButton"));
            break;
        case TillOverlay::cashDrop:
            tapShown(QStringLiteral("cashDropCancelButton"));
            break;
        case TillOverlay::blindCount:
            tapShown(QStringLiteral("blindCountCancelButton"));
            break;
        case TillOverlay::controlCentre:
        case TillOverlay::handover:
            // FAIL returns from this method only; ASSERT_NO_FATAL_FAILURE around leave() in the
            // test carries the failure on.
            FAIL() << "no button of its own leaves it";
        }
    }
};

} // namespace

// However a till dialog or sheet is left, the cashier's next tap on the
// register acts: a control centre left open beneath gives way to it.
TEST_P(TillOverlaysClosed, TheNextTapOnTheRegisterActs)
{
    const TillOverlayClosed& closed = GetParam();
    QWidget* content = open(closed.overlay);
    ASSERT_NE(content, nullptr);
    // The name is copied first, since the content may be deleted once it is left and its pointer
    // must not be used after that.
    const QString name = content->objectName();
    ASSERT_NO_FATAL_FAILURE(leave(content, closed.overlay, closed.way));
    ASSERT_TRUE(waitFor([&] { return !isShown(name); }));
    drawFrame();

    test::tapOnScreen(shown(QStringLiteral("openOrdersButton")));

    // isShown looks once without waiting, so the orders page has to be up as soon as the tap
    // returns.
    EXPECT_TRUE(isShown(QStringLiteral("ordersScreen")));
    if (closed.way == WayOut::done) {
        // The voucher of the recorded drop goes out before the test ends.
        EXPECT_TRUE(awaitPrinting(_cashierPrinter.nextJob()).contains("Change from safe"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, TillOverlaysClosed,
    ::testing::Values(TillOverlayClosed{"control centre closed", TillOverlay::controlCentre, WayOut::closeButton},
                      TillOverlayClosed{"control centre tapped beside", TillOverlay::controlCentre, WayOut::tapBeside},
                      TillOverlayClosed{"manager PIN cancelled", TillOverlay::managerPin, WayOut::ownButton},
                      TillOverlayClosed{"manager PIN escaped", TillOverlay::managerPin, WayOut::escape},
                      TillOverlayClosed{"X-report returned to the register", TillOverlay::xReport, WayOut::ownButton},
                      TillOverlayClosed{"X-report closed", TillOverlay::xReport, WayOut::closeButton},
                      TillOverlayClosed{"X-report tapped beside", TillOverlay::xReport, WayOut::tapBeside},
                      TillOverlayClosed{"cash drop cancelled", TillOverlay::cashDrop, WayOut::ownButton},
                      TillOverlayClosed{"cash drop recorded", TillOverlay::cashDrop, WayOut::done},
                      TillOverlayClosed{"cash drop closed", TillOverlay::cashDrop, WayOut::closeButton},
                      TillOverlayClosed{"cash drop tapped beside", TillOverlay::cashDrop, WayOut::tapBeside},
                      TillOverlayClosed{"handover closed", TillOverlay::handover, WayOut::closeButton},
                      TillOverlayClosed{"handover tapped beside", TillOverlay::handover, WayOut::tapBeside},
                      TillOverlayClosed{"blind count cancelled", TillOverlay::blindCount, WayOut::ownButton},
                      TillOverlayClosed{"blind count closed", TillOverlay::blindCount, WayOut::closeButton},
                      TillOverlayClosed{"blind count tapped beside", TillOverlay::blindCount, WayOut::tapBeside}),
    test::paramCaseName<TillOverlayClosed>);
