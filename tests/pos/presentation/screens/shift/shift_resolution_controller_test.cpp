/*
 * Drives the controller behind the two ways of dealing with a shift's open orders, a handover to
 * another cashier and a close that voids them as waste. The fixture signs a cashier in and opens a
 * shift, then a test calls the controller and awaits its task. Results are read from the returned
 * bool, the controller's state and the bodies the scripted back end recorded, so input refused
 * early shows as a message with no request behind it. The candidate test needs no till, as
 * candidatesOf works from an AuthState alone.
 */
#include "pos/presentation/screens/shift/shift_resolution_controller.h"

#include "pos/presentation/screens/scripted_authoriser.h"
#include "pos/presentation/screens/shift/till_fixture.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/shift_notifier.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

StaffUser staff(qint64 id, const char* name)
{
    StaffUser member;
    member.id = id;
    member.name = QString::fromLatin1(name);
    return member;
}

// Keeps the order of the list, so comparing the ids also checks the order of the candidates.
QList<qint64> idsOf(const QList<StaffUser>& members)
{
    QList<qint64> ids;
    for (const StaffUser& member : members) {
        ids.append(member.id);
    }
    return ids;
}

} // namespace

TEST(ShiftResolutionCandidates, EveryoneButTheCashierAtTheTill)
{
    // The three states are copies that differ in who counts as the cashier. A session excludes its
    // own staff (7); without a session the selected member (8) is excluded; with neither, nobody
    // is left out.
    AuthState bySession;
    bySession.availableStaff = {staff(3, "Sana"), staff(7, "Bilal"), staff(8, "Hina")};
    StaffSession session;
    session.staff = staff(7, "Bilal");
    bySession.session = session;
    AuthState bySelection = bySession;
    bySelection.session.reset();
    bySelection.selectedStaff = staff(8, "Hina");
    AuthState nobody = bySelection;
    nobody.selectedStaff.reset();

    EXPECT_EQ(idsOf(ShiftResolutionController::candidatesOf(bySession)), (QList<qint64>{3, 8}));
    EXPECT_EQ(idsOf(ShiftResolutionController::candidatesOf(bySelection)), (QList<qint64>{3, 7}));
    EXPECT_EQ(idsOf(ShiftResolutionController::candidatesOf(nobody)), (QList<qint64>{3, 7, 8}));
}

class ShiftResolution : public test::TillFixture {
protected:
    // Member initialisers run before this body, so the controller is built after the base has
    // signed the cashier in but before the shift is open.
    ShiftResolution() { openShift(); }

    // The 3 and 4500 are the open orders' count and total; they come back in the text "Void 3
    // order(s) as Waste totaling Rs. 4,500.00".
    ShiftResolutionController _controller{shifts(), auth(), 3, 4500};
};

TEST_F(ShiftResolution, AHandoverNeedsSomeoneAndAPinOfFourToSixDigits)
{
    const QString pinMessage = QStringLiteral("Please enter incoming staff PIN (4 to 6 digits).");
    // The PIN is a good one, so the message shows that the missing person is noticed before the
    // PIN is looked at.
    EXPECT_FALSE(test::await(_controller.handover(hinaPin)));
    EXPECT_EQ(_controller.state().errorText, QStringLiteral("Please select the incoming staff member."));

    _controller.selectIncoming(staff(8, "Hina Tariq"));
    // " 123 " has five characters but three digits: it is refused because the length counts after
    // trimming. "1234567" is one digit over the limit.
    for (const char* pin : {"123", " 123 ", "1234567", ""}) {
        EXPECT_FALSE(test::await(_controller.handover(QString::fromLatin1(pin)))) << pin;
        EXPECT_EQ(_controller.state().errorText, pinMessage) << pin;
    }
    EXPECT_TRUE(bodiesTo("POST", "/shifts/*/handover").isEmpty());
}

TEST_F(ShiftResolution, AHandoverHandsTheTillToTheIncomingCashier)
{
    _controller.selectFirstCandidate();
    ASSERT_TRUE(_controller.state().incoming.has_value());
    // Replaces the first candidate; the id 8 in the body below shows that the later choice is the
    // one sent.
    _controller.selectIncoming(staff(8, "Hina Tariq"));
    // The leading space must not reach the back end: the body compared below holds the bare PIN.
    EXPECT_TRUE(test::await(_controller.handover(QStringLiteral(" ") + hinaPin)));
    ASSERT_EQ(bodiesTo("POST", "/shifts/*/handover").size(), 1);
    EXPECT_EQ(bodiesTo("POST", "/shifts/*/handover").first(),
              (Json{{"incoming_staff_id", 8}, {"incoming_staff_pin", hinaPin.toStdString()}}));
    EXPECT_EQ(auth().state().selectedStaff.value_or(StaffUser{}).id, 8);
    EXPECT_EQ(shifts().state().activeShift.value_or(ShiftSummary{}).cashierName, QStringLiteral("Hina Tariq"));
}

TEST_F(ShiftResolution, AFailedHandoverSaysWhyAndCanBeTriedAgain)
{
    // The offline case has to come last, because the link is dropped inside the loop and not
    // restored.
    const struct {
        const char* name;
        bool isOffline;
        const char* pin;
        const char* shown;
    } cases[] = {
        {"refused by the back end", false, "5678", "Wrong PIN."},
        {"offline, a PIN that is not hers", true, "9999", "Invalid staff PIN for incoming cashier."},
    };
    _backend.setReply(QStringLiteral("POST"), QStringLiteral("/shifts/*/handover"),
                      {.status = 422, .body = Json{{"success", false}, {"code", "PIN"}, {"message", "Wrong PIN."}}});
    _controller.selectIncoming(staff(8, "Hina Tariq"));
    for (const auto& testCase : cases) {
        if (testCase.isOffline) {
            dropLink();
        }
        EXPECT_FALSE(test::await(_controller.handover(QString::fromLatin1(testCase.pin)))) << testCase.name;
        EXPECT_EQ(_controller.state().errorText, QString::fromUtf8(testCase.shown)) << testCase.name;
        // A flag left set would block the retry, since a handover is refused while another is
        // running.
        EXPECT_FALSE(_controller.state().isHandingOver) << testCase.name;
    }
    EXPECT_EQ(shifts().state().activeShift.value_or(ShiftSummary{}).cashierName, QStringLiteral("Bilal Ahmed"));
}

TEST_F(ShiftResolution, AWasteCloseNeedsANoteAndTheManager)
{
    // With no PIN scripted, this authoriser records the request but gives no approval.
    test::ScriptedAuthoriser cancelling;
    // A note of blanks counts as empty and is refused before the manager is asked, hence no
    // recorded request.
    EXPECT_FALSE(test::await(_controller.wasteClose(QStringLiteral("   "), cancelling)));
    EXPECT_EQ(_controller.state().errorText,
              QStringLiteral("Please enter an audit note for voiding abandoned orders."));
    EXPECT_TRUE(cancelling.requests().isEmpty());

    EXPECT_FALSE(test::await(_controller.wasteClose(ShiftResolutionController::initialWasteNote, cancelling)));
    ASSERT_EQ(cancelling.requests().size(), 1);
    EXPECT_EQ(cancelling.requests().first().description,
              QStringLiteral("Void 3 order(s) as Waste totaling Rs. 4,500.00"));
    EXPECT_EQ(cancelling.requests().first().actionType, QStringLiteral("end_of_day_waste"));
    EXPECT_TRUE(bodiesTo("POST", "/shifts/*/close-waste").isEmpty());

    test::ScriptedAuthoriser manager({managerPin});
    EXPECT_TRUE(test::await(_controller.wasteClose(ShiftResolutionController::initialWasteNote, manager)));
    ASSERT_EQ(bodiesTo("POST", "/shifts/*/close-waste").size(), 1);
    EXPECT_EQ(bodiesTo("POST", "/shifts/*/close-waste").first(),
              (Json{{"reason_note", "End of Day Store Closeout"}, {"manager_pin", managerPin.toStdString()}}));
}

TEST_F(ShiftResolution, OfflineAWrongManagerPinIsRefusedHere)
{
    dropLink();
    // Six digits, so the PIN has an acceptable length and is refused for not matching the
    // manager's.
    test::ScriptedAuthoriser manager({QStringLiteral("000000")});
    EXPECT_FALSE(test::await(_controller.wasteClose(ShiftResolutionController::initialWasteNote, manager)));
    EXPECT_EQ(_controller.state().errorText, QStringLiteral("Invalid manager PIN."));
    EXPECT_FALSE(_controller.state().isWasting);
}

TEST_F(ShiftResolution, AHandoverAndAWasteCloseNeverRunAtOnce)
{
    _controller.selectIncoming(staff(8, "Hina Tariq"));
    // Holding the reply keeps the handover in flight for as long as the test needs it.
    const auto hold = _backend.holdNext(QStringLiteral("POST"), QStringLiteral("/shifts/*/handover"));
    // The task starts running at the call, so it is kept here and awaited after the release.
    QCoro::Task<bool> handover = _controller.handover(hinaPin);
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("POST"), QStringLiteral("/shifts/*/handover")));
    EXPECT_TRUE(_controller.state().isBusy());

    test::ScriptedAuthoriser manager({managerPin});
    // The busy state is checked before authorisation: the manager is not even asked for a PIN.
    EXPECT_FALSE(test::await(_controller.wasteClose(ShiftResolutionController::initialWasteNote, manager)));
    EXPECT_FALSE(test::await(_controller.handover(hinaPin)));
    EXPECT_TRUE(manager.requests().isEmpty());

    hold->release();
    EXPECT_TRUE(test::await(std::move(handover)));
    EXPECT_TRUE(bodiesTo("POST", "/shifts/*/close-waste").isEmpty());
    // One body in total, so the second handover call sent nothing of its own.
    EXPECT_EQ(bodiesTo("POST", "/shifts/*/handover").size(), 1);
}
