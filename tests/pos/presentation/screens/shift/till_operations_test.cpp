/*
 * Covers what happens around the end of a shift and a cash drop when the path is not the plain
 * one: open orders, a count put away, a slow reply, a refused drop. Tests tap through the real
 * screens, while helpers chain the way there, from the register to the resolution dialog and on to
 * the blind count. They rest on one distinction: a waste close ends the shift at once, so leaving
 * the count afterwards locks the register, whereas leaving it with the shift still open changes
 * nothing. Results are checked on screen, in the notifiers, in the request bodies and in the
 * outbox.
 */
#include "pos/presentation/screens/shift/till_screen_fixture.h"

#include "core/controls/themed_label.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/screens/shift/blind_count_sheet.h"
#include "pos/presentation/screens/shift/till_screens.h"
#include "pos/presentation/screens/shift/z_report_dialog.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/shift_notifier.h"
#include "pos/repositories/order_lists.h"
#include "pos/repositories/order_repository.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "ui/navigator.h"
#include "ui/route.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

class TillOperations : public test::TillScreenFixture {
protected:
    // The next two shift checks (the sheet's own and the end of shift's) find
    // two unpaid orders of 4,500 open.
    void serveOpenOrders()
    {
        // Starts from the active shift so that its id and cashier stay as they are and just the
        // unsettled figures change. The shift has to be open before this is called.
        Json shift = shifts().state().activeShift.value_or(ShiftSummary{}).toJson();
        shift["unsettled_count"] = 2;
        shift["unsettled_total"] = 4500.0;
        const test::ScriptedReply withOpenOrders{
            .body = Json{{"success", true}, {"data", {{"has_active_shift", true}, {"shift", shift}}}}};
        // One queued reply answers one request. With a single reply the second check would fall
        // back to the route's usual answer, without the open orders.
        for (int check = 0; check < 2; ++check) {
            _backend.queueReply(QStringLiteral("GET"), QStringLiteral("/shifts/current"), withOpenOrders);
        }
    }

    void endShiftWithOpenOrders()
    {
        startAtRegister();
        // Queued once the register is up, since a shift check during start-up would use up one of
        // the two replies.
        serveOpenOrders();
        openTillCentre();
        tapShown(QStringLiteral("tillOperation4"));
        ASSERT_NE(shown(QStringLiteral("shiftResolutionDialog")), nullptr);
        EXPECT_EQ(shown<QLabel>(QStringLiteral("openOrdersLine"))->text(), QStringLiteral("2 Open Order(s) Remaining"));
    }

    // The open orders voided as waste with the manager's PIN, which ends the
    // shift and leads on to the blind count.
    void wasteTheOpenOrders()
    {
        // A failed ASSERT inside a helper returns from that helper alone; this wrapper stops the
        // caller as well.
        ASSERT_NO_FATAL_FAILURE(endShiftWithOpenOrders());
        tapShown(QStringLiteral("resolutionTabWaste"));
        // Scripted before the tap, because the tap is what asks the manager for the PIN.
        _manager.script({managerPin});
        tapShown(QStringLiteral("wasteCloseButton"));
        ASSERT_NE(shown(QStringLiteral("blindCountSheet")), nullptr);
    }
};

} // namespace

TEST_F(TillOperations, SettlingInTheHubShowsItsUnpaidOrders)
{
    ASSERT_NO_FATAL_FAILURE(endShiftWithOpenOrders());
    tapShown(QStringLiteral("settleInHubButton"));
    ASSERT_NE(shown(QStringLiteral("ordersScreen")), nullptr);
    // The hub opens already filtered, so the cashier sees the orders that hold up the shift.
    EXPECT_EQ(read(ordersProvider).state().statusFilter, QStringLiteral("unpaid"));
    EXPECT_TRUE(waitFor([this] { return !isShown(QStringLiteral("shiftControlCenterSheet")); }));
}

TEST_F(TillOperations, AWasteCloseLeadsThroughTheBlindCountToTheLockedRegister)
{
    ASSERT_NO_FATAL_FAILURE(wasteTheOpenOrders());
    const QList<Json> wastes = bodiesTo("POST", "/shifts/*/close-waste");
    ASSERT_EQ(wastes.size(), 1);
    EXPECT_EQ(wastes.first(),
              (Json{{"reason_note", "End of Day Store Closeout"}, {"manager_pin", managerPin.toStdString()}}));
    // The 2 and the 4,500 come from the shift check's reply in serveOpenOrders, not from orders
    // stored on the register.
    EXPECT_EQ(_manager.requests().last().description, QStringLiteral("Void 2 order(s) as Waste totaling Rs. 4,500.00"));

    // The shift is already closed: the count has nothing to close and the register locks.
    tapShown(QStringLiteral("reconcileCloseButton"));
    ASSERT_NE(shown(QStringLiteral("pinPadScreen")), nullptr);
    EXPECT_TRUE(waitFor([this] { return _navigator->depth() == 1; }));
    // A second close would be aimed at a shift that the waste close has already ended.
    EXPECT_TRUE(bodiesTo("POST", "/shifts/*/close").isEmpty());
    EXPECT_FALSE(auth().state().session.has_value());
}

namespace {

enum class CountDismissal { cancel, headerClose, tapOutside };

// The name becomes part of the test's name, where GoogleTest takes letters, digits and
// underscores, hence "HeaderClose" without a space.
struct CountDismissalCase {
    const char* name;
    CountDismissal way;
};

// Runs the same test body once for each way of leaving the count, on top of the helpers of
// TillOperations.
class CountDismissed : public TillOperations, public ::testing::WithParamInterface<CountDismissalCase> {
protected:
    void dismissCount()
    {
        QWidget* sheet = shown(QStringLiteral("blindCountSheet"));
        ASSERT_NE(sheet, nullptr);
        switch (GetParam().way) {
        case CountDismissal::cancel:
            tapShown(QStringLiteral("blindCountCancelButton"));
            break;
        case CountDismissal::headerClose:
            // The close button is looked up from the sheet's route, as it belongs to the frame
            // around the sheet.
            test::tap(Route::of(sheet)->findChild<QAbstractButton*>(QStringLiteral("kestroModalClose")));
            break;
        case CountDismissal::tapOutside:
            // Lands outside the sheet, which counts as dismissing it.
            tapBeside(sheet);
            break;
        }
    }
};

} // namespace

// The waste close ended the shift on the back end at once: however the count
// is put away, no register is left to sell from in no shift.
TEST_P(CountDismissed, AfterAWasteCloseLeavesThePinPadWhoseNextSignInMeetsTheGate)
{
    ASSERT_NO_FATAL_FAILURE(wasteTheOpenOrders());
    // Makes sure the shift is over before the count is left; otherwise the sign-out below would
    // prove nothing about a closed shift.
    ASSERT_FALSE(shifts().state().hasActiveShift);

    ASSERT_NO_FATAL_FAILURE(dismissCount());
    ASSERT_NE(shown(QStringLiteral("pinPadScreen")), nullptr);
    EXPECT_TRUE(waitFor([this] { return _navigator->depth() == 1; }));
    EXPECT_FALSE(auth().state().session.has_value());
    auto* notice = shown<QLabel>(QStringLiteral("snackBarMessage"));
    // Stops the test here if no notice is up, before the pointer is used.
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), BlindCountSheet::closedWithoutReportNotice);
    // Looks in both places an order could have gone, the back end and the local table.
    EXPECT_TRUE(bodiesTo("POST", "/orders").isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("SELECT client_uuid FROM local_orders")).isEmpty());

    drawFrame();
    test::await(auth().loadStaff());
    typePinFor(7, bilalPin);
    // No shift is active any more, so the sign-in leads to the gate, where a new one has to be
    // opened.
    EXPECT_NE(shown(QStringLiteral("shiftGateScreen")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, CountDismissed,
                         ::testing::Values(CountDismissalCase{"Cancel", CountDismissal::cancel},
                                           CountDismissalCase{"HeaderClose", CountDismissal::headerClose},
                                           CountDismissalCase{"TapOutside", CountDismissal::tapOutside}),
                         test::paramCaseName<CountDismissalCase>);

// The counterpart of CountDismissed: the same Cancel button, but with the shift still open, so
// session, shift and register must all survive.
TEST_F(TillOperations, ACountPutAwayWhileTheShiftIsOpenLeavesTheRegisterAndTheShift)
{
    startAtRegister();
    openTillCentre();
    tapShown(QStringLiteral("tillOperation4"));
    ASSERT_NE(shown(QStringLiteral("blindCountSheet")), nullptr);

    tapShown(QStringLiteral("blindCountCancelButton"));
    EXPECT_TRUE(waitFor([this] { return !isShown(QStringLiteral("blindCountSheet")); }));
    drawFrame();
    EXPECT_TRUE(isShown(QStringLiteral("registerScreen")));
    // The depth is 1 on a locked register too, so it is the checks on the register screen and the
    // PIN pad that tell the two apart.
    EXPECT_EQ(_navigator->depth(), 1);
    EXPECT_TRUE(auth().state().session.has_value());
    EXPECT_TRUE(shifts().state().hasActiveShift);
    EXPECT_FALSE(isShown(QStringLiteral("pinPadScreen")));
    EXPECT_TRUE(bodiesTo("POST", "/shifts/*/close").isEmpty());
}

TEST_F(TillOperations, AHandoverLeavesTheIncomingCashierOnThePinPadWithTheOpenOrders)
{
    startAtRegister();
    // An unpaid dine-in tab of two dishes at 1,450 each, submitted through the repository in the
    // first cashier's shift. Its client UUID is how the last check recognises it.
    CartItem karahi;
    karahi.lineId = QStringLiteral("101_1741496650123456");
    karahi.menuId = 101;
    karahi.name = QStringLiteral("Chicken Karahi");
    karahi.price = 1450;
    karahi.quantity = 2;
    CreateOrderPayload tab;
    tab.cart = Json::array({karahi.toJson()});
    tab.orderType = QStringLiteral("dinein");
    tab.paymentMethod = QStringLiteral("unpaid");
    tab.clientUuid = QStringLiteral("tab_table_4");
    tab.staffId = 7;
    test::await(read(orderRepositoryProvider).submitOrder(tab));

    openTillCentre();
    tapShown(QStringLiteral("tillOperation3"));
    // The dialog opens for a handover even when it counts no open orders.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("openOrdersLine"))->text(), QStringLiteral("0 Open Order(s) Remaining"));
    tapShown(QStringLiteral("staffAvatar_8"));
    typeInto(QStringLiteral("incomingPinField"), hinaPin);
    tapShown(QStringLiteral("handoverButton"));
    ASSERT_NE(shown(QStringLiteral("pinPadScreen")), nullptr);
    EXPECT_TRUE(waitFor([this] { return _navigator->depth() == 1; }));
    EXPECT_EQ(auth().state().selectedStaff.value_or(StaffUser{}).id, 8);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("greetingLabel"))->text(), QStringLiteral("Hello, Hina"));
    EXPECT_EQ(shifts().state().activeShift.value_or(ShiftSummary{}).cashierName, QStringLiteral("Hina Tariq"));

    // The orders of the new shift, as the hub asks for them, hold the table's open order.
    const ShiftSummary incoming = shifts().state().activeShift.value_or(ShiftSummary{});
    // Asks with the new shift's id although the tab was placed before the handover, so an open
    // order must not be lost with the shift it began in.
    const OrderLists lists = test::await(read(orderRepositoryProvider).getOrders(std::nullopt, incoming.id));
    ASSERT_EQ(lists.unpaidOrders.size(), 1);
    EXPECT_EQ(lists.unpaidOrders.first().clientUuid, std::optional<QString>(QStringLiteral("tab_table_4")));
}

TEST_F(TillOperations, ACashDropInFlightCannotBeDismissedAndIsRecordedOnce)
{
    startAtRegister();
    openTillCentre();
    tapShown(QStringLiteral("tillOperation1"));
    typeInto(QStringLiteral("cashDropAmountField"), QStringLiteral("2000"));
    typeInto(QStringLiteral("cashDropNotesField"), QStringLiteral("Change from safe"));
    // Has to be set before the tap, so that the reply to this very request is held.
    const auto hold = _backend.holdNext(QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops"));
    tapShown(QStringLiteral("cashDropSubmitButton"));
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops")));

    QWidget* dialog = shown(QStringLiteral("cashDropDialog"));
    // While the reply is held, the dialog must withstand a tap outside, Cancel and the header's
    // close button.
    tapBeside(dialog);
    EXPECT_FALSE(shown(QStringLiteral("cashDropCancelButton"))->isEnabled());
    EXPECT_FALSE(Route::of(dialog)->findChild<QAbstractButton*>(QStringLiteral("kestroModalClose"))->isEnabled());
    EXPECT_TRUE(isShown(QStringLiteral("cashDropDialog")));
    // A second submit while the first is in flight; the single request counted below shows that
    // nothing came of it.
    test::tap(shown(QStringLiteral("cashDropSubmitButton")));

    hold->release();
    EXPECT_TRUE(waitFor([this] { return !isShown(QStringLiteral("shiftControlCenterSheet")); }));
    EXPECT_EQ(bodiesTo("POST", "/shifts/*/cash-drops").size(), 1);
    // Awaiting the voucher first gives the print queue time to send it before the jobs are
    // counted.
    EXPECT_TRUE(awaitPrinting(_cashierPrinter.nextJob()).contains("Change from safe"));
    EXPECT_EQ(_cashierPrinter.jobs().size(), 1);
    // The back end took the drop, so a row in the outbox would record it a second time.
    EXPECT_TRUE(queuedActions().isEmpty());
}

TEST_F(TillOperations, ACashDropNotRecordedKeepsTheDialogAndItsMessage)
{
    startAtRegister();
    // The envelope reports success while the result inside does not, and the message is empty. The
    // dialog has to go by the inner result and still show an error.
    _backend.setReply(QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops"),
                      {.body = Json{{"success", true}, {"data", {{"success", false}, {"message", ""}}}}});
    openTillCentre();
    tapShown(QStringLiteral("tillOperation1"));
    typeInto(QStringLiteral("cashDropAmountField"), QStringLiteral("500"));
    typeInto(QStringLiteral("cashDropNotesField"), QStringLiteral("Change"));
    tapShown(QStringLiteral("cashDropSubmitButton"));
    ASSERT_TRUE(waitFor([this] { return isShown(QStringLiteral("cashDropError")); }));
    EXPECT_TRUE(isShown(QStringLiteral("cashDropDialog")));
    EXPECT_TRUE(_cashierPrinter.jobs().isEmpty());
    // A refusal is not the same as being offline: the drop must not be queued to be sent later.
    EXPECT_TRUE(queuedActions().isEmpty());
}

TEST_F(TillOperations, TheScreenAndThePrintedSlipEachReadAVarianceOfLessThanACentTheirOwnWay)
{
    startAtRegister();
    // 7,110.0099 counted against 7,110 expected leaves 0.0099, just under a cent. The screen
    // treats that as balanced, while the slip goes by the sign and prints "(OVER)".
    ZReportData report;
    report.shiftId = 41;
    report.expectedCash = 7110;
    report.actualCash = 7110.0099;
    report.cashVariance = 0.0099;
    // Run detached, because the test has to go on and tap the dialog while it is open.
    runDetached(ZReportDialog::show(_navigator, report, makeTillCollaborators(_container)), QStringLiteral("test"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("zStatusText"))->text(), QStringLiteral("STATUS: ✅ PERFECT RECONCILIATION"));
    tapShown(QStringLiteral("printZSlipButton"));
    const QByteArray printed = awaitPrinting(_cashierPrinter.nextJob());
    EXPECT_TRUE(printed.contains("(OVER)")) << printed.toStdString();
}
