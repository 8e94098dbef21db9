/*
 * Exercises the checkout stage from the typed amount to the settled, refused or offline sale. A
 * test fills the cart, opens a stage, chooses a tender and an amount and awaits submit(); it then
 * compares the completed sales, requests, drawer, balances and stored rows with values taken
 * before. Approvals by a manager or the customer are scripted in advance, because submit() asks
 * for them on its way. Later fixtures build on the first one to put a closed till, a shift known
 * only locally or a voided tab in the way. What recurs is that a sale that does not go through
 * must leave money and records as they were.
 */
#include "pos/presentation/screens/checkout/checkout_drawer_controller.h"

#include "checkout_fixture.h"
#include "core/models/order_void_payload.h"
#include "core/utils/currency_formatter.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/providers/shift_notifier.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/order_repository.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

namespace {

class CheckoutDrawerControllerTest : public test::CheckoutFixture {
protected:
    CartNotifier& cart() { return read(cartProvider); }

    // Types a sequence as a cashier would: '<' is Backspace and any other character goes in as a
    // digit, so "<<5" deletes twice and then types 5.
    void press(CheckoutDrawerController& stage, const char* keys)
    {
        for (const char* key = keys; *key != '\0'; ++key) {
            if (*key == '<') {
                stage.pressBackspace();
            } else {
                stage.pressDigit(QString(QLatin1Char(*key)));
            }
        }
    }

    // Imran's house credit for three karahis, past the credit he has left and
    // the customer's approval threshold: the manager and the customer are
    // scripted to approve.
    std::unique_ptr<CheckoutDrawerController> openApprovedHouseCreditSale()
    {
        add(test::karahi, 3);
        cart().attachCustomer(imran());
        auto stage = openStage();
        stage->selectTender(QStringLiteral("khata"));
        // The scripted answers wait until submit() asks for them, so they can be set after the
        // stage is open but must be there before Settle is pressed.
        _approvals.approveNext(true);
        CustomerKhataOtpResult approved;
        approved.approved = true;
        approved.approvalId = 77;
        _approvals.customerNext(approved);
        return stage;
    }

    // Every PIN value stored in the outbox, at any depth.
    QStringList storedPins()
    {
        QStringList pins;
        for (const SqlRow& row : rows(QStringLiteral("SELECT payload_json FROM pos_outbox"))) {
            collectPins(Json::parse(row.value(QStringLiteral("payload_json")).toString().toStdString()), pins);
        }
        return pins;
    }

    // Walks arrays and objects to any depth. A plain value ends the recursion, being neither an
    // array nor an object.
    static void collectPins(const Json& json, QStringList& pins)
    {
        if (json.is_array()) {
            for (const Json& element : json) {
                collectPins(element, pins);
            }
        }
        if (!json.is_object()) {
            return;
        }
        for (auto member = json.begin(); member != json.end(); ++member) {
            const QString key = QString::fromStdString(member.key());
            // Matches "pin" itself and names such as "manager_pin", but just when the value is a
            // string; a number or null under such a key is not collected.
            if ((key == QLatin1String("pin") || key.endsWith(QLatin1String("_pin"))) && member->is_string()) {
                pins.append(QString::fromStdString(member->get<std::string>()));
            }
            collectPins(*member, pins);
        }
    }

    // The database's files that hold `pin` as a quoted JSON text.
    QStringList filesHoldingInTheClear(const QString& pin)
    {
        const QString path = _folder.appDataPath() + QStringLiteral("/databases/kestro_pos_local.db");
        QStringList holding;
        // SQLite in write-ahead mode keeps recent pages in the -wal file until a checkpoint, so
        // looking at the main file alone could miss a value just written. A file that is missing
        // or cannot be opened is skipped.
        for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
            QFile stored(file);
            // The quotes keep a short run of digits from matching inside a longer number elsewhere
            // in the binary file.
            if (stored.open(QIODevice::ReadOnly) && stored.readAll().contains(('"' + pin + '"').toUtf8())) {
                holding.append(file);
            }
        }
        return holding;
    }
};

} // namespace

// After the exact total come the next multiples of 100, 500 and 1000 strictly above it: 1250 gives
// 1300, 1500 and 2000, and 1300 gives 1400, not 1300 again. Equal steps are merged, so 450 has one
// 500 and three amounts in all. A total of zero or less falls back to four fixed amounts.
TEST(CheckoutDrawerControllerRules, QuickAmountsStepAboveTheTotal)
{
    const struct {
        double total;
        QList<double> amounts;
    } cases[] = {
        {1250, {1250, 1300, 1500, 2000}},       {1300, {1300, 1400, 1500, 2000}}, {1000, {1000, 1100, 1500, 2000}},
        {1234.56, {1234.56, 1300, 1500, 2000}}, {450, {450, 500, 1000}},          {0, {100, 500, 1000, 5000}},
        {-5, {100, 500, 1000, 5000}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(CheckoutDrawerController::quickAmounts(testCase.total), testCase.amounts) << testCase.total;
    }
}

// Whole amounts are written without decimals and others with exactly two, so 1250.5 becomes
// "1250.50" and 1234.565 is rounded to "1234.57". Percentages keep one decimal even when whole.
TEST(CheckoutDrawerControllerRules, AmountsAndChargesAreWrittenTheStagesWay)
{
    EXPECT_EQ(CheckoutDrawerController::entryTextOf(1250), QStringLiteral("1250"));
    EXPECT_EQ(CheckoutDrawerController::entryTextOf(1250.5), QStringLiteral("1250.50"));
    EXPECT_EQ(CheckoutDrawerController::entryTextOf(1234.565), QStringLiteral("1234.57"));
    EXPECT_EQ(CheckoutDrawerController::percentText(2.5), QStringLiteral("2.5%"));
    EXPECT_EQ(CheckoutDrawerController::percentText(3), QStringLiteral("3.0%"));
    EXPECT_EQ(CheckoutDrawerController::percentText(0.1), QStringLiteral("0.1%"));
}

TEST_F(CheckoutDrawerControllerTest, DigitsReplaceOnlyTheStagesOwnPrefill)
{
    cart().setTaxFromBootstrap(Json{{"is_tax_enabled", false}});
    add(test::lemonade);
    add(test::naan); // 500 without tax
    const auto stage = openStage();
    EXPECT_EQ(stage->state().entryText, QStringLiteral("500"));

    // The steps build on each other. The first 5 replaces the pre-filled 500, but the 500 typed
    // afterwards grows to 5000, so the stage goes by where the amount came from and not by its
    // value. An emptied entry counts as 0, and the leading zero of "07" disappears.
    const struct {
        const char* keys;
        double amount;
    } steps[] = {{"5", 5}, {"0", 50}, {"0", 500}, {"0", 5000}, {"<", 500}, {"<<", 5}, {"<", 0}, {"07", 7}};
    for (const auto& step : steps) {
        press(*stage, step.keys);
        EXPECT_EQ(stage->state().tenderedAmount, step.amount) << step.keys;
    }
    stage->chooseQuickAmount(1000);
    press(*stage, "2");
    EXPECT_EQ(stage->state().tenderedAmount, 2) << "a quick amount is replaced like the pre-fill";
}

TEST_F(CheckoutDrawerControllerTest, TheEntryStaysFiniteAndBackspaceLeavesCentsBehind)
{
    add(test::karahi);
    add(test::chai); // (1450 + 120) + 16 % = 1821.20
    const auto stage = openStage();
    EXPECT_EQ(stage->state().entryText, QStringLiteral("1821.20"));
    // One press removes the cents as a whole: "1821.20" becomes "1821", not "1821.2".
    stage->pressBackspace();
    EXPECT_EQ(stage->state().entryText, QStringLiteral("1821"));
    // Four deletions empty the entry, then ten digits are typed and the tenth is ignored, which
    // leaves 123456789.
    press(*stage, "<<<<1234567890");
    EXPECT_EQ(stage->state().tenderedAmount, 123456789.0) << "nine whole digits at most";
}

// One karahi costs 1450. Cash adds 16 % for 1682, card adds 5 % for 1522.50, and house credit goes
// back to 1682, so the total shows which rate is in force.
TEST_F(CheckoutDrawerControllerTest, TendersSetTheTicketsTaxAndHouseCreditShowsWhatItCharges)
{
    add(test::karahi);
    // Puts the cart on the card rate first, so that the 1682 below proves that opening the stage
    // resets it to cash.
    cart().setPaymentMethodTax(QStringLiteral("card"));
    const auto stage = openStage();
    EXPECT_EQ(cart().state().totalPayable(), 1682.0) << "opening always starts on cash";
    EXPECT_EQ(stage->state().tenderedAmount, 1682.0);

    stage->selectTender(QStringLiteral("card"));
    EXPECT_EQ(cart().state().totalPayable(), 1522.5);
    EXPECT_EQ(stage->state().tenderedAmount, 1682.0) << "card leaves the cash received";
    stage->selectTender(QStringLiteral("khata"));
    EXPECT_EQ(cart().state().totalPayable(), 1682.0) << "house credit is charged at the cash rate";
    stage->tapPartner(PaymentPartnerModel{2, QStringLiteral("Card Machine B"), 2.0});
    stage->selectTender(QStringLiteral("cash"));
    EXPECT_EQ(stage->state().selectedPartner->id, 2) << "switching tenders keeps the terminal";
    // A second tap on the chosen terminal clears the choice. The tap passes a new object with the
    // same values, so the match cannot depend on it being the same object.
    stage->tapPartner(PaymentPartnerModel{2, QStringLiteral("Card Machine B"), 2.0});
    EXPECT_EQ(stage->state().selectedPartner, std::nullopt);

    // Moves the amount away from the total, so that the equality below can come just from
    // onDiscountChanged().
    stage->chooseQuickAmount(2000);
    cart().applyCoupon(AppliedCoupon{QStringLiteral("SAVE10"), 10, QStringLiteral("P")});
    stage->onDiscountChanged();
    EXPECT_EQ(stage->state().tenderedAmount, cart().state().totalPayable()) << "cash follows the discounts";
}

TEST_F(CheckoutDrawerControllerTest, ACashSaleSettlesOnceAndHandsOnItsChange)
{
    add(test::karahi);
    const auto stage = openStage();
    stage->chooseQuickAmount(2000);
    // Read before settling, so that the sale's effect on the drawer is measured as a difference.
    const double drawerBefore = drawer();
    test::await(stage->submit());

    ASSERT_EQ(_completed.size(), 1u);
    EXPECT_FALSE(_completed.front().isOffline);
    // 2000 received less 1682 due leaves 318. The drawer therefore grows by 1682, the amount kept,
    // and not by the 2000 handed over.
    EXPECT_EQ(_completed.front().changeDue, 318.0);
    EXPECT_EQ(orderRequests().size(), 1);
    EXPECT_EQ(drawer(), drawerBefore + 1682.0);
    EXPECT_FALSE(stage->state().isSubmitting);
}

// A refusal by the back end must leave the drawer, the balance and the list of completed sales
// untouched and free the Settle button. The second press then goes through, so two requests make
// one completed sale.
TEST_F(CheckoutDrawerControllerTest, ARefusedOrderLeavesNothingAndTheNextPressMakesOneOrder)
{
    add(test::karahi);
    cart().attachCustomer(imran());
    const auto stage = openStage();
    stage->selectTender(QStringLiteral("khata"));
    _approvals.customerNext(std::nullopt); // below the 3000 threshold: never asked
    // The queued reply serves one request; the second press gets the back end's usual answer.
    _backend.queueReply(
        QStringLiteral("POST"), QStringLiteral("/orders"),
        test::ScriptedReply{
            .status = 422, .body = Json{{"success", false}, {"code", "CREDIT_HOLD"}, {"message", "Account on hold."}}});
    const double drawerBefore = drawer();
    const double balanceBefore = balance(501);

    test::await(stage->submit());
    EXPECT_EQ(stage->state().errorMessage, QStringLiteral("Account on hold."));
    EXPECT_FALSE(stage->state().isSubmitting) << "Settle is usable again";
    EXPECT_TRUE(_completed.empty());
    EXPECT_EQ(drawer(), drawerBefore);
    EXPECT_EQ(balance(501), balanceBefore);

    test::await(stage->submit());
    ASSERT_EQ(_completed.size(), 1u);
    EXPECT_EQ(orderRequests().size(), 2);
    EXPECT_EQ(balance(501), balanceBefore + 1682.0) << "the balance grows by exactly the total shown";
    // House credit brings in no cash, so the drawer stays the same even after the sale that
    // succeeded.
    EXPECT_EQ(drawer(), drawerBefore);
}

// Two karahis and a kebab come to 3850, which 16 % tax raises to 4466. With 4000 of credit left,
// checking the untaxed sum would let the sale pass; checking the charged total has to ask for a
// manager's override.
TEST_F(CheckoutDrawerControllerTest, TheLimitIsCheckedAgainstTheChargedTotal)
{
    // The total is above the customer's approval threshold of 3000, so that step is turned off to
    // leave the credit limit as the one thing being checked.
    setSetting("tab_require_customer_pin_charge", false);
    add(test::karahi, 2);
    add(test::kebab);
    Json customer = imran();
    customer["current_tab_balance"] = 1000.0; // 4000 available: 3850 untaxed fits, 4466 charged does not
    cart().attachCustomer(customer);
    const auto stage = openStage();
    stage->selectTender(QStringLiteral("khata"));
    EXPECT_EQ(cart().state().totalPayable(), 4466.0);

    test::await(stage->submit());
    EXPECT_EQ(stage->state().errorMessage, CheckoutSettleSequence::overrideRefusedText);
    // The manager is asked exactly once. No approval was scripted, and the stage treats the
    // outcome as a refused override without sending an order.
    EXPECT_EQ(_approvals.asked().size(), 1);
    EXPECT_TRUE(orderRequests().isEmpty());
}

// A discount is judged again at Settle, not just when it is applied. Lines added later can push
// the same 10 % beyond what a cashier may give: it is worth 12 on the chai alone and 592 on the
// full ticket.
TEST_F(CheckoutDrawerControllerTest, ADiscountGrownPastItsTierStopsSettleUntilAppliedAgainWithThePin)
{
    add(test::chai); // 120: 10 % is within every tier
    AppliedManualDiscount discount;
    discount.discountType = QStringLiteral("percentage");
    discount.valueEntered = 10;
    cart().applyManualDiscount(discount);
    add(test::karahi, 4); // 5920: 10 % is 592, above the cashier's Rs. 500
    const auto stage = openStage();
    stage->chooseQuickAmount(10000);

    test::await(stage->submit());
    ASSERT_TRUE(stage->state().errorMessage.has_value());
    EXPECT_TRUE(stage->state().errorMessage->startsWith(QStringLiteral("Manager authorization required (")))
        << stage->state().errorMessage->toStdString();
    EXPECT_TRUE(orderRequests().isEmpty());

    // Applying the same discount with an authorizer named on it replaces the one without, and the
    // sale then settles although the value is still above the cashier's tier.
    discount.authorizerId = 3;
    discount.authorizerName = QStringLiteral("Sana Raza");
    cart().applyManualDiscount(discount);
    stage->chooseQuickAmount(10000);
    test::await(stage->submit());
    EXPECT_EQ(_completed.size(), 1u);
    EXPECT_EQ(orderRequests().size(), 1);
}

// Two naans share one line, so three items make two cart lines. The completed sale has to carry
// these lines itself, without an answer from the back end.
TEST_F(CheckoutDrawerControllerTest, AnOfflineSaleCompletesWithItsLines)
{
    add(test::karahi);
    add(test::naan, 2);
    goOffline();
    const auto stage = openStage();
    test::await(stage->submit());
    ASSERT_EQ(_completed.size(), 1u);
    EXPECT_TRUE(_completed.front().isOffline);
    EXPECT_EQ(_completed.front().cartLines.size(), 2u);
}

// Two karahis charge 3364, above the approval threshold, and offline the approval comes as a
// manager's PIN. That PIN is queued with the order, so the test looks for it both in the outbox
// rows and in the raw database files.
TEST_F(CheckoutDrawerControllerTest, AnOfflineHouseCreditPinIsSealedInEveryFileOfTheDatabase)
{
    add(test::karahi, 2);
    cart().attachCustomer(imran());
    goOffline();
    const auto stage = openStage();
    stage->selectTender(QStringLiteral("khata"));
    _approvals.pinNext(managerPin);
    test::await(stage->submit());
    ASSERT_EQ(_completed.size(), 1u);

    const QStringList pins = storedPins();
    // Without a stored PIN the loop below would check nothing and the test would pass for the
    // wrong reason.
    ASSERT_FALSE(pins.isEmpty());
    for (const QString& pin : pins) {
        EXPECT_TRUE(pin.startsWith(QStringLiteral("sealed:v1:"))) << pin.toStdString();
    }
    EXPECT_EQ(filesHoldingInTheClear(managerPin), QStringList());

    // The scan does find a PIN stored in the clear.
    rows(QStringLiteral("UPDATE pos_outbox SET payload_json = ?"),
         {QStringLiteral("{\"customer\":{\"manager_pin\":\"%1\"}}").arg(managerPin)});
    // This is the control for the checks above: an empty result could also come from a wrong path
    // or key name, so the same two searches must report a PIN written in plain text.
    EXPECT_FALSE(storedPins().front().startsWith(QStringLiteral("sealed:v1:")));
    EXPECT_FALSE(filesHoldingInTheClear(managerPin).isEmpty());
}

// The approvals are scripted to succeed, so the missing stage is the one thing that can stop this
// order. Nothing may be sent or reported as completed once it is gone.
TEST_F(CheckoutDrawerControllerTest, TheStageGoneDuringADialogEndsSettleSilently)
{
    auto stage = openApprovedHouseCreditSale();
    // A QCoro task starts running when it is called, so submit() is already under way and waiting
    // when the stage is destroyed on the next line. The task itself must still be awaited to its
    // end.
    QCoro::Task<> pressed = stage->submit();
    stage.reset(); // the manager's dialog answers after the stage went away
    test::await(std::move(pressed));
    EXPECT_TRUE(orderRequests().isEmpty());
    EXPECT_TRUE(_completed.empty());
}

namespace {

// The till closed under the register: a waste close ended the shift on the
// back end at once and the check after it found none.
class CheckoutWithTheTillClosedTest : public CheckoutDrawerControllerTest {
protected:
    // Its ASSERT lines return from this helper alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test too. The requests made by closing are cleared, so
    // that later checks see just those of the sale.
    void closeTill()
    {
        ASSERT_TRUE(test::await(read(shiftProvider).closeWaste(managerPin, QStringLiteral("End of Day"))));
        ASSERT_FALSE(read(shiftProvider).state().hasActiveShift);
        _backend.clearRequests();
    }

    // Tests compare these counts with earlier ones instead of with zero, so rows left by the
    // preparation do no harm.
    qsizetype storedRows() { return rows(QStringLiteral("SELECT client_uuid FROM local_orders")).size(); }
    qsizetype queuedRows() { return rows(QStringLiteral("SELECT id FROM pos_outbox")).size(); }
};

} // namespace

// Both approvals are ready to say yes, so the empty lists of asked questions prove that the till
// is checked before anyone is bothered. The stage leaves for the PIN pad without an error message,
// and the ticket with its customer survives for a later settle.
TEST_F(CheckoutWithTheTillClosedTest, SettleRecordsNothingAsksNobodyAndLeavesForThePinPad)
{
    ASSERT_NO_FATAL_FAILURE(closeTill());
    const auto stage = openApprovedHouseCreditSale();
    const qsizetype stored = storedRows();
    const qsizetype queued = queuedRows();

    test::await(stage->submit());
    EXPECT_EQ(_leavesForPinPad, 1);
    EXPECT_TRUE(_approvals.asked().isEmpty());
    EXPECT_TRUE(_approvals.customerRequests().isEmpty());
    EXPECT_TRUE(orderRequests().isEmpty());
    EXPECT_TRUE(
        _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/customers/*/khata/auth/request")).isEmpty());
    EXPECT_EQ(storedRows(), stored);
    EXPECT_EQ(queuedRows(), queued);
    EXPECT_TRUE(_completed.empty());
    EXPECT_EQ(cart().state().totalItemsCount(), 3) << "the ticket stays";
    EXPECT_TRUE(cart().state().customer.has_value());
    EXPECT_EQ(stage->state().errorMessage, std::nullopt);
    EXPECT_FALSE(stage->state().isSubmitting);
}

namespace {

// Where the shift state does not say the till is closed, Settle sells as ever.
enum class TillStanding { closedWhileACheckRuns, openOnlyHereWhileOffline };

struct TillStandingCase {
    const char* name;
    TillStanding standing;
};

class CheckoutBesideAClosedTill : public CheckoutWithTheTillClosedTest,
                                  public ::testing::WithParamInterface<TillStandingCase> { };

} // namespace

// The counterpart to the closed till above: while a check is still running, or while an offline
// register has its own open shift, the sale goes through, one order is stored and the stage does
// not leave for the PIN pad.
TEST_P(CheckoutBesideAClosedTill, SettlesTheSale)
{
    std::shared_ptr<test::ReplyHold> heldCheck;
    std::optional<QCoro::Task<>> checking;
    switch (GetParam().standing) {
    case TillStanding::closedWhileACheckRuns:
        ASSERT_NO_FATAL_FAILURE(closeTill());
        // Holding the reply keeps the check unfinished, so the shift state is still loading when
        // Settle is pressed further down. The hold has to be in place before the check starts.
        heldCheck = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/shifts/current"));
        checking.emplace(read(shiftProvider).checkCurrentShift());
        ASSERT_TRUE(read(shiftProvider).state().isLoading);
        break;
    case TillStanding::openOnlyHereWhileOffline:
        goOffline();
        // The offline check finds no back end to contradict the register, so the local shift stays
        // active.
        test::await(read(shiftProvider).checkCurrentShift());
        ASSERT_TRUE(read(shiftProvider).state().hasActiveShift);
        break;
    }
    add(test::karahi);
    const auto stage = openStage();
    const qsizetype stored = storedRows();

    test::await(stage->submit());
    EXPECT_EQ(_completed.size(), 1u);
    EXPECT_EQ(storedRows(), stored + 1);
    EXPECT_EQ(_leavesForPinPad, 0);
    // Engaged just in the case with the held check. The reply is released first, because awaiting
    // the check while it is held would not end.
    if (checking) {
        heldCheck->release();
        test::await(std::move(*checking));
    }
}

// The case names become part of the test names, where googletest allows letters, digits and
// underscores but no spaces.
INSTANTIATE_TEST_SUITE_P(
    Standings, CheckoutBesideAClosedTill,
    ::testing::Values(TillStandingCase{"ClosedWhileACheckRuns", TillStanding::closedWhileACheckRuns},
                      TillStandingCase{"OpenOnlyHereWhileOffline", TillStanding::openOnlyHereWhileOffline}),
    test::paramCaseName<TillStandingCase>);

// The shift this terminal opened while the back end failed.
class CheckoutOnLocalShiftTest : public test::CheckoutFixture {
protected:
    CheckoutOnLocalShiftTest()
        : CheckoutFixture(nullptr, ShiftOpening::localOnly)
    {
    }
};

// The shift has no number from the back end, so an order could not name one. The sale is kept on
// the terminal and reported as offline, and no order request is made at all.
TEST_F(CheckoutOnLocalShiftTest, AShiftTheBackEndHasNotNumberedNeverReachesItAndTheSaleCompletesOffline)
{
    ASSERT_FALSE(read(shiftProvider).state().activeShift->serverShiftId.has_value());
    add(test::karahi);
    const auto stage = openStage();
    test::await(stage->submit());
    ASSERT_EQ(_completed.size(), 1u);
    EXPECT_TRUE(_completed.front().isOffline);
    EXPECT_TRUE(orderRequests().isEmpty());
}

namespace {

// A tab fired to the kitchen and still on the register, whose order was
// voided where the register's ticket could not follow.
struct VoidedTabCase {
    const char* name;
    bool isVoidedHere; // else only the back end knows of the void
    const char* tender;
};

// Makes googletest report the case by its name when a check fails.
void PrintTo(const VoidedTabCase& value, std::ostream* out)
{
    *out << value.name;
}

class SettlingAVoidedTab : public CheckoutDrawerControllerTest, public ::testing::WithParamInterface<VoidedTabCase> {
protected:
    // Yields the tab's order id at the back end.
    qint64 fireTab()
    {
        add(test::karahi);
        cart().setOrderType(QStringLiteral("dinein"));
        cart().setTableNumber(QStringLiteral("4"));
        test::await(
            cart().fireDraftsToKitchen(7, read(orderRepositoryProvider), read(shiftProvider).state().activeShift->id));
        // Yields 0 when the ticket has no order id, which the test takes as a failed preparation.
        return cart().state().activeOrderId.value_or(0);
    }

    // Goes straight to the repository and leaves the cart alone, so the order is voided in the
    // store while the ticket on the register still looks open.
    void voidHere(qint64 orderId)
    {
        OrderVoidPayload walkout;
        walkout.orderId = orderId;
        walkout.reasonCode = QStringLiteral("walkout");
        walkout.pin = managerPin;
        test::await(read(orderRepositoryProvider).voidOrder(walkout, cart().state().offlineClientUuid));
    }

    QString storedPaymentStatus(qint64 orderId)
    {
        // If no row matches, value(0) yields an empty row and the result is an empty text, not a
        // failure.
        return rows(QStringLiteral("SELECT payment_status FROM local_orders WHERE server_order_id = ?"), {orderId})
            .value(0)
            .value(QStringLiteral("payment_status"))
            .toString();
    }

    qsizetype queuedSettlements()
    {
        // Counts settlements still waiting, being sent or failed, since in each of these states a
        // row would stand for a payment that was recorded.
        return rows(QStringLiteral("SELECT id FROM pos_outbox WHERE action_type = 'order_checkout' "
                                   "AND status IN ('pending', 'syncing', 'failed')"))
            .size();
    }
};

} // namespace

// Wherever the void is known, the cashier must read the same message and no money may move. A
// total of 1682 on 2000 received would settle normally, so the void alone is what stops it.
TEST_P(SettlingAVoidedTab, TakesNothingAndSaysWhyUnderSettle)
{
    const VoidedTabCase& tab = GetParam();
    const qint64 orderId = fireTab();
    ASSERT_GT(orderId, 0);
    if (tab.isVoidedHere) {
        voidHere(orderId);
    } else {
        // This reply stays in force for the settle path. The void thus becomes known to the
        // register when it tries to settle, and not before.
        _backend.setReply(QStringLiteral("POST"), QStringLiteral("/orders/*/settle"),
                          {422,
                           Json{{"success", false},
                                {"code", "ORDER_VOIDED"},
                                {"message", "This order was voided and cannot be settled."}}});
    }
    // Taken after the local void, so the comparison at the end shows whether Settle changed the
    // status, not whether the void did.
    const QString storedStatus = storedPaymentStatus(orderId);
    cart().attachCustomer(imran());
    const auto stage = openStage();
    stage->selectTender(QString::fromLatin1(tab.tender));
    stage->chooseQuickAmount(2000);
    _approvals.customerNext(std::nullopt); // below the approval threshold: never asked
    const double drawerBefore = drawer();
    const double balanceBefore = balance(501);

    test::await(stage->submit());

    EXPECT_EQ(stage->state().errorMessage, QStringLiteral("This order was voided and cannot be settled."));
    EXPECT_FALSE(stage->state().isSubmitting);
    EXPECT_TRUE(_completed.empty());
    EXPECT_EQ(drawer(), drawerBefore);
    EXPECT_EQ(balance(501), balanceBefore);
    EXPECT_EQ(storedPaymentStatus(orderId), storedStatus);
    EXPECT_EQ(queuedSettlements(), 0);
    // A void known here stops the settlement before anything is sent; otherwise exactly one
    // request goes out and its refusal is not tried again.
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/*/settle")).size(),
              tab.isVoidedHere ? 0 : 1);
}

// The back end's refusal is tried with cash and with house credit, because one would change the
// drawer and the other the customer's balance.
INSTANTIATE_TEST_SUITE_P(Tabs, SettlingAVoidedTab,
                         ::testing::Values(VoidedTabCase{"voided_at_the_back_end_paid_in_cash", false, "cash"},
                                           VoidedTabCase{"voided_at_the_back_end_on_house_credit", false, "khata"},
                                           VoidedTabCase{"voided_here_paid_in_cash", true, "cash"}),
                         test::paramCaseName<VoidedTabCase>);
