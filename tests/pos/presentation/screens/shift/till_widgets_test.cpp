/*
 * Checks single till screens and widgets at the edges of their behaviour. The TillWidgets tests
 * run on the screen fixture, with its navigator and backend, and follow a cashier from page to
 * page. The counter and the slip preview are built alone, without a window, and read through the
 * object names of their children.
 */
#include "pos/presentation/screens/shift/denomination_counter.h"
#include "pos/presentation/screens/shift/thermal_slip_preview.h"
#include "pos/presentation/screens/shift/till_screen_fixture.h"
#include "pos/presentation/screens/shift/till_screens.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_chip.h"
#include "core/controls/kestro_text_field.h"
#include "core/utils/detached_task.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/shift_notifier.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "ui/navigator.h"
#include "ui/page_route.h"
#include "ui/route.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

class TillWidgets : public test::TillScreenFixture { };

} // namespace

TEST_F(TillWidgets, TheGateStartsAtFiveThousandAndAPresetFillsTheFloat)
{
    startAtPinPad();
    // Signing in with no shift open is what leads to the gate, so the test need not push it.
    typePinFor(7, bilalPin);
    ASSERT_NE(shown(QStringLiteral("shiftGateScreen")), nullptr);
    EXPECT_EQ(shown<KestroTextField>(QStringLiteral("openingFloatField"))->text(), QStringLiteral("5000"));
    EXPECT_TRUE(shown<KestroChip>(QStringLiteral("floatPreset5000"))->isSelected());

    tapShown(QStringLiteral("floatPreset10000"));
    EXPECT_EQ(shown<KestroTextField>(QStringLiteral("openingFloatField"))->text(), QStringLiteral("10000"));
    // The chips follow the field's amount: choosing 10000 selects its chip and releases the one
    // for 5000.
    EXPECT_TRUE(shown<KestroChip>(QStringLiteral("floatPreset10000"))->isSelected());
    EXPECT_FALSE(shown<KestroChip>(QStringLiteral("floatPreset5000"))->isSelected());
}

TEST_F(TillWidgets, SwitchingCashierOnARunningShiftReturnsToThePinPadAndKeepsTheShift)
{
    openShift();
    // This signs the cashier out but leaves the shift open, so the gate pushed next has a running
    // shift to show.
    startAtPinPad();
    _navigator->pushAndRemoveAll(new PageRoute(makeShiftGateScreen(_container)));
    ASSERT_NE(shown(QStringLiteral("activeShiftLine")), nullptr);
    tapShown(QStringLiteral("switchCashierButton"));
    ASSERT_NE(shown(QStringLiteral("pinPadScreen")), nullptr);
    EXPECT_FALSE(auth().state().session.has_value());
    EXPECT_TRUE(shifts().state().hasActiveShift);
}

TEST_F(TillWidgets, WithoutAShiftTheControlCentreOffersNoOperation)
{
    startAtPinPad();
    // Opened directly, as the PIN pad has no till button, and detached so that the test goes on
    // while the sheet is up.
    runDetached(showShiftControlCenter(_container, _navigator->topRoute()), QStringLiteral("test"));
    // The sheet has to be there first: the next check looks only once, and would pass for nothing
    // if the sheet had not yet come.
    ASSERT_NE(shown(QStringLiteral("shiftControlCenterSheet")), nullptr);
    EXPECT_FALSE(isShown(QStringLiteral("tillOperation1")));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("kestroModalTitle"))->text(), QStringLiteral("Till Control Center"));
}

TEST(DenominationCounter, TwoColumnsFromFiveHundredAndTwentyPoints)
{
    EXPECT_EQ(DenominationCounter::columnsFor(520), 2);
    EXPECT_EQ(DenominationCounter::columnsFor(519), 1);
}

TEST(DenominationCounter, EveryStepReportsTheTotalAndTheCountsButMinusAtZeroNothing)
{
    QList<double> totals;
    QList<Json> counts;
    // The first callback gets the total alone, the second the total with the counts; both run on
    // each step that changes something.
    DenominationCounter counter([&totals](double total) { totals.append(total); },
                                [&counts](double, const Json& all) { counts.append(all); });
    auto* minus = counter.findChild<QAbstractButton*>(QStringLiteral("minus_100"));
    EXPECT_FALSE(minus->isEnabled());
    test::tap(minus);
    EXPECT_TRUE(totals.isEmpty());

    test::tap(counter.findChild<QAbstractButton*>(QStringLiteral("plus_100")));
    test::tap(counter.findChild<QAbstractButton*>(QStringLiteral("plus_coins")));
    // One hundred and then one coin give 100 and 101, so the total is reported after the step is
    // counted.
    EXPECT_EQ(totals, (QList<double>{100, 101}));
    ASSERT_EQ(counts.size(), 2);
    // Comparing the dumped text also pins the keys' order, from 5000 down to coins, and the
    // presence of counts that are zero.
    EXPECT_EQ(counts.last().dump(), R"({"5000":0,"1000":0,"500":0,"100":1,"50":0,"20":0,"10":0,"coins":1})");
    EXPECT_TRUE(minus->isEnabled());
}

TEST(ThermalSlipPreview, SectionsTakeThePlaceOfTheRows)
{
    ThermalSlip slip;
    slip.rows = {ThermalSlipRow{QStringLiteral("CURRENT EXPECTED CASH"), QStringLiteral("Rs. 7,110.00"), true,
                                SlipColour::accentStrong}};
    const ThermalSlipPreview withRows(slip);
    EXPECT_NE(withRows.findChild<QLabel*>(QStringLiteral("slipValue_CURRENT EXPECTED CASH")), nullptr);

    // The rows stay in the slip, so their absence from the second preview comes from the sections
    // alone.
    slip.sections = QList<ReportSection>{ReportSection{
        QStringLiteral("Tenders"), {ReportSectionLine{QStringLiteral("Cash"), QStringLiteral("Rs. 2,610.00"), false}}}};
    const ThermalSlipPreview withSections(slip);
    EXPECT_EQ(withSections.findChild<QLabel*>(QStringLiteral("slipValue_CURRENT EXPECTED CASH")), nullptr);
    EXPECT_NE(withSections.findChild<QLabel*>(QStringLiteral("slipValue_Cash")), nullptr);
}

TEST_F(TillWidgets, WhileAHandoverIsInFlightNothingElseStartsAndTheDialogStays)
{
    startAtRegister();
    openTillCentre();
    tapShown(QStringLiteral("tillOperation3"));
    tapShown(QStringLiteral("staffAvatar_8"));
    typeInto(QStringLiteral("incomingPinField"), hinaPin);
    // The hold has to be in place before the tap, since it catches the next matching request.
    // Waiting for that request then makes sure that the handover is in flight when the controls
    // are checked.
    const auto hold = _backend.holdNext(QStringLiteral("POST"), QStringLiteral("/shifts/*/handover"));
    tapShown(QStringLiteral("handoverButton"));
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("POST"), QStringLiteral("/shifts/*/handover")));

    QWidget* dialog = shown(QStringLiteral("shiftResolutionDialog"));
    EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("wasteCloseButton"))->isEnabled());
    EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("settleInHubButton"))->isEnabled());
    EXPECT_FALSE(Route::of(dialog)->findChild<QAbstractButton*>(QStringLiteral("kestroModalClose"))->isEnabled());
    // Leaving by the barrier must fail too, not only by the disabled close button.
    tapBeside(dialog);
    EXPECT_TRUE(isShown(QStringLiteral("shiftResolutionDialog")));

    // Once the answer is let through, the handover ends at the PIN pad; the last check shows that
    // no closing as waste was sent alongside it.
    hold->release();
    ASSERT_NE(shown(QStringLiteral("pinPadScreen")), nullptr);
    EXPECT_TRUE(bodiesTo("POST", "/shifts/*/close-waste").isEmpty());
}
