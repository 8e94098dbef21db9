/*
 * Checks what happens between pressing settle and sending the order: which rule stops a tender,
 * whom the sequence asks for consent, and what the resulting payload contains. Tests arrange the
 * cart, settings and connectivity, queue the answers of the scripted manager and customer, then
 * run the preparation, which yields either a stop with a message or an order payload. Answers have
 * to be queued before the preparation that uses them. The final test skips the preparation and
 * places hand-made payloads to see which route they take.
 */
#include "pos/presentation/screens/checkout/checkout_settle_sequence.h"

#include "checkout_fixture.h"
#include "core/utils/currency_formatter.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/providers/shift_notifier.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Wraps the asynchronous preparation so that a test can treat it as a plain call with a result.
class CheckoutSettleSequenceTest : public test::CheckoutFixture {
public:
    // For the table's set-up steps.
    using CheckoutFixture::add;
    using CheckoutFixture::setSetting;
    // Public like the two names above, because the table's lambdas reach the fixture through a
    // reference to this class. C++ does not let the derived class that TEST_F generates use
    // protected non-static members through such a reference; the static imran() and ayesha() are
    // not affected.
    CartNotifier& cart() { return read(cartProvider); }

protected:
    SettlePreparation prepare(CheckoutTender tender)
    {
        // The authoriser and the stage object are locals that must outlast the whole preparation.
        // Awaiting inside the return statement ensures this, since they are destroyed only after
        // the result is there.
        const std::unique_ptr<ManagerAuthoriser> managers = _approvals.authoriser();
        QObject stage;
        return test::await(CheckoutSettleSequence::prepare(settleServices(*managers), std::move(tender), &stage));
    }

    // Gives the message when the preparation stopped and nullopt when it produced a payload, so
    // comparing with an expected message also fails if nothing stopped the tender.
    std::optional<QString> stopOf(CheckoutTender tender)
    {
        const SettlePreparation prepared = prepare(std::move(tender));
        if (const auto* stop = std::get_if<SettleStop>(&prepared)) {
            return stop->message;
        }
        return std::nullopt;
    }
};

CheckoutTender cash(double amount)
{
    // The middle field is the card terminal, which the cash tests leave empty unless they check
    // that it is ignored; the last is the amount handed over.
    return {QStringLiteral("cash"), std::nullopt, amount};
}

const CheckoutTender card{QStringLiteral("card"), std::nullopt, 0};
// The zero amount is not what gets sent: for house credit the payload is expected to carry the
// ticket's total as the amount tendered.
const CheckoutTender houseCredit{QStringLiteral("khata"), std::nullopt, 0};

} // namespace

// Each row breaks the rule it names, and where two rules are broken the expected message shows
// which is checked first: the empty ticket also lacks a required customer and has no cash, yet
// reports the empty ticket. The last row pins the cash boundary, offering 1681.99 for a ticket of
// 1450 * 1.16 = 1682.00.
TEST_F(CheckoutSettleSequenceTest, TheFirstFailingRuleStopsWithItsMessageAndNothingIsSent)
{
    using Arrange = void (*)(CheckoutSettleSequenceTest&);
    // Set-up steps are plain function pointers, so the lambdas cannot capture and get the fixture
    // as their argument.
    const struct {
        const char* name;
        Arrange setup;
        CheckoutTender tender;
        QString message;
    } cases[] = {
        {"an empty ticket wins over a missing customer",
         [](CheckoutSettleSequenceTest& t) { t.setSetting("require_customer_details", true); }, cash(0),
         CheckoutSettleSequence::emptyCartText},
        {"a customer required by the store",
         [](CheckoutSettleSequenceTest& t) {
             // The 5000 in cash more than covers the ticket, which leaves the missing customer as
             // the reason to stop.
             t.setSetting("require_customer_details", true);
             t.add(test::karahi);
         },
         cash(5000), CheckoutSettleSequence::customerRequiredText},
        {"an enforced card terminal not chosen",
         [](CheckoutSettleSequenceTest& t) {
             t.setSetting("card_machine_tracking", "enforced");
             t.add(test::karahi);
         },
         card, CheckoutSettleSequence::cardTerminalText},
        {"house credit without a customer", [](CheckoutSettleSequenceTest& t) { t.add(test::karahi); }, houseCredit,
         CheckoutSettleSequence::registeredCustomerText},
        {"house credit for a walk-in without an id",
         [](CheckoutSettleSequenceTest& t) {
             t.add(test::karahi);
             // House credit is enabled here, so it is the absent id that makes the customer
             // unregistered.
             t.cart().attachCustomer(Json{{"name", "Walk-in"}, {"tab_enabled", true}});
         },
         houseCredit, CheckoutSettleSequence::registeredCustomerText},
        {"house credit off for the customer",
         [](CheckoutSettleSequenceTest& t) {
             t.add(test::karahi);
             t.cart().attachCustomer(ayesha());
         },
         houseCredit,
         QStringLiteral(
             "House Credit is not enabled for Ayesha Malik. Please change customer or select another tender.")},
        {"house credit enabled only by true or 1",
         [](CheckoutSettleSequenceTest& t) {
             t.add(test::karahi);
             Json customer = imran();
             // The text "true" must not pass for the boolean. With the name erased as well, the
             // expected message falls back to the first name, "Imran".
             customer["tab_enabled"] = "true";
             customer.erase("name");
             t.cart().attachCustomer(customer);
         },
         houseCredit,
         QStringLiteral("House Credit is not enabled for Imran. Please change customer or select another tender.")},
        {"over the limit with no override allowed",
         [](CheckoutSettleSequenceTest& t) {
             t.setSetting("tab_allow_overlimit_override", false);
             // Three karahi come to 4350 before tax, already over the 3750 available. The message
             // quotes that available credit, not the 5000 limit.
             t.add(test::karahi, 3);
             t.cart().attachCustomer(imran());
         },
         houseCredit,
         QStringLiteral("Order exceeds available credit (%1). Overlimit override disabled.")
             .arg(CurrencyFormatter::format(3750.0))},
        {"over the limit and the manager refuses",
         [](CheckoutSettleSequenceTest& t) {
             // The same ticket with the override allowed again. No approval is queued, and the
             // scripted manager then refuses.
             t.add(test::karahi, 3);
             t.cart().attachCustomer(imran());
         },
         houseCredit, CheckoutSettleSequence::overrideRefusedText},
        {"the customer declines the charge",
         [](CheckoutSettleSequenceTest& t) {
             // 2900 + 16 % = 3364 fits in the 3750 available, so no manager is needed, but it
             // passes the 3000 threshold and the customer is asked. With no answer queued, the
             // charge counts as declined.
             t.add(test::karahi, 2);
             t.cart().attachCustomer(imran());
         },
         houseCredit, CheckoutSettleSequence::customerDeniedText},
        {"one cent short", [](CheckoutSettleSequenceTest& t) { t.add(test::karahi); }, cash(1450 * 1.16 - 0.01),
         CheckoutSettleSequence::cashShortText},
    };
    for (const auto& testCase : cases) {
        // The rows share one fixture, and changed settings persist, so the ticket and the three
        // settings that rows touch are put back before each set-up. A new row that changes another
        // setting needs its reset here too.
        cart().clearCart();
        setSetting("require_customer_details", false);
        setSetting("card_machine_tracking", "optional");
        setSetting("tab_allow_overlimit_override", true);
        testCase.setup(*this);
        EXPECT_EQ(stopOf(testCase.tender), testCase.message) << testCase.name;
    }
    // Checked once after the loop, so it covers all the rows together.
    EXPECT_TRUE(orderRequests().isEmpty());
}

// Both consents are needed at once here: the total exceeds the available credit and also the
// amount from which the customer must agree.
TEST_F(CheckoutSettleSequenceTest, HouseCreditAsksTheManagerFirstThenTheCustomerAndCarriesWhatTheyGave)
{
    add(test::karahi, 3); // 4350 + 16 % = 5046, over the 3750 available and the 3000 threshold
    // Selects the house-credit tax for the ticket, on which the 5046 expected below depends.
    cart().setPaymentMethodTax(QStringLiteral("khata"));
    cart().attachCustomer(imran());
    // Both answers are queued up front, because prepare() runs through the two questions without
    // returning to the test in between.
    _approvals.approveNext(true);
    CustomerKhataOtpResult approved;
    approved.approved = true;
    approved.approvalId = 77;
    _approvals.customerNext(approved);

    const SettlePreparation prepared = prepare(houseCredit);
    ASSERT_TRUE(std::holds_alternative<CreateOrderPayload>(prepared));
    const CreateOrderPayload& payload = std::get<CreateOrderPayload>(prepared);
    // The id from the customer's approval travels inside the customer object. A manager PIN is
    // absent, as that belongs to the offline charge.
    EXPECT_EQ(payload.customer->at("khata_approval_id"), 77);
    EXPECT_FALSE(payload.customer->contains("manager_pin"));
    EXPECT_EQ(payload.amountTendered, 5046.0);

    // Asserted rather than expected, since the lines below index into the list.
    ASSERT_EQ(_approvals.asked().size(), 2);
    // The prompt names the 3750 available while the amount passed along is the full charge of
    // 5046.
    EXPECT_EQ(_approvals.asked().at(0),
              (test::ConsentAsked{
                  QStringLiteral("approve"),
                  QStringLiteral("Override Credit Limit (%1) for Imran Qureshi").arg(CurrencyFormatter::format(3750.0)),
                  QStringLiteral("khata_overlimit_override"), 5046.0}));
    const CustomerKhataOtpRequest& asked = _approvals.customerRequests().front();
    EXPECT_EQ(asked.customerId, 501);
    EXPECT_EQ(asked.customerName, QStringLiteral("Imran Qureshi"));
    EXPECT_EQ(asked.customerPhone, QStringLiteral("03001234567"));
    EXPECT_EQ(asked.chargeAmount, 5046.0);
    EXPECT_EQ(asked.creditLimit, 5000.0);
    EXPECT_EQ(asked.currentBalance, 1250.0);
}

// Without a connection the over-limit approval is still asked first, and the second question
// becomes a PIN request. The first run queues no PIN and stops; the second supplies one and gets a
// payload.
TEST_F(CheckoutSettleSequenceTest, OfflineHouseCreditTakesASupervisorPinInsteadOfTheCustomer)
{
    add(test::karahi, 3);
    cart().setPaymentMethodTax(QStringLiteral("khata"));
    cart().attachCustomer(imran());
    goOffline();
    _approvals.approveNext(true);
    EXPECT_EQ(stopOf(houseCredit), CheckoutSettleSequence::offlinePinText);
    ASSERT_EQ(_approvals.asked().size(), 2);
    // Unlike the override prompt, this one quotes the whole charge, 5046, and uses a different
    // action name.
    EXPECT_EQ(_approvals.asked().at(1),
              (test::ConsentAsked{
                  QStringLiteral("pinFor"),
                  QStringLiteral("Offline Khata Charge (%1) for Imran Qureshi").arg(CurrencyFormatter::format(5046.0)),
                  QStringLiteral("khata_override"), 5046.0}));

    // The first run has used up its approval, so the second needs another one as well as the PIN.
    _approvals.approveNext(true);
    _approvals.pinNext(QStringLiteral("REMOTE_42"));
    const SettlePreparation prepared = prepare(houseCredit);
    ASSERT_TRUE(std::holds_alternative<CreateOrderPayload>(prepared));
    EXPECT_EQ(std::get<CreateOrderPayload>(prepared).customer->at("manager_pin"), "REMOTE_42");
}

// The ticket stays at 1682.00 while the threshold moves around it. That is below the 3750
// available, so the manager plays no part and only the customer rule decides.
TEST_F(CheckoutSettleSequenceTest, TheCustomerThresholdCountsFromItsExactAmount)
{
    setSetting("tab_customer_pin_charge_threshold", 1682.0); // karahi at the cash rate: 1450 + 16 %
    cart().setPaymentMethodTax(QStringLiteral("khata"));
    cart().attachCustomer(imran());
    add(test::karahi);
    // No customer answer is queued, so being asked shows up as a decline. At 1682.01 the same
    // ticket gives a payload because nobody was asked.
    EXPECT_EQ(stopOf(houseCredit), CheckoutSettleSequence::customerDeniedText) << "exactly the threshold asks";
    setSetting("tab_customer_pin_charge_threshold", 1682.01);
    EXPECT_TRUE(std::holds_alternative<CreateOrderPayload>(prepare(houseCredit))) << "a cent below does not";
    // A threshold of 0 would catch any charge, so getting a payload here proves that the switch
    // overrides the threshold.
    setSetting("tab_require_customer_pin_charge", false);
    setSetting("tab_customer_pin_charge_threshold", 0.0);
    EXPECT_TRUE(std::holds_alternative<CreateOrderPayload>(prepare(houseCredit)));
    // The count runs over all three preparations: only the one at the exact threshold asked.
    EXPECT_EQ(_approvals.customerRequests().size(), 1);
}

// Fills the ticket with a table, customer, coupon and manual discount, then builds the expected
// payload by hand and compares the two in serialised form.
TEST_F(CheckoutSettleSequenceTest, TheRequestCarriesTheTicketKeyByKey)
{
    add(test::karahi);
    add(test::naan, 2);
    add(test::chai);
    cart().setTableNumber(QStringLiteral("T4"));
    cart().attachCustomer(imran());
    cart().applyCoupon(AppliedCoupon{QStringLiteral("SAVE10"), 10, QStringLiteral("P")});
    AppliedManualDiscount discount;
    discount.discountType = QStringLiteral("fixed");
    discount.valueEntered = 100;
    discount.reasonCode = QStringLiteral("pos_cashier_discount");
    discount.authorizerId = 3;
    discount.authorizerName = QStringLiteral("Sana Raza");
    cart().applyManualDiscount(discount);
    // Taken before the preparation, so the expected lines, coupon and total come from the ticket
    // as it was when settling began.
    const CartState ticket = cart().state();
    const double total = ticket.totalPayable();

    const SettlePreparation prepared = prepare(cash(5000));
    ASSERT_TRUE(std::holds_alternative<CreateOrderPayload>(prepared));
    CreateOrderPayload expected;
    for (const CartItem& line : ticket.items) {
        expected.cart.push_back(line.toJson());
    }
    expected.orderType = ticket.orderType;
    expected.tableNumber = QStringLiteral("T4");
    expected.paymentMethod = QStringLiteral("cash");
    expected.amountTendered = 5000;
    expected.changeDue = 5000 - total;
    // For a cash sale the customer goes out exactly as attached, with no approval id or PIN added.
    expected.customer = imran();
    expected.coupon = ticket.coupon->toJson();
    // The type and the value each appear under two keys. The reason code and the authoriser's name
    // set above are not part of what is sent.
    expected.manualDiscount = Json{{"type", "fixed"},
                                   {"discount_type", "fixed"},
                                   {"value", 100.0},
                                   {"value_entered", 100.0},
                                   {"authorizer_id", 3}};
    // The time part comes from the fixture's manual clock, which is why the identifier can be
    // predicted.
    expected.clientUuid = QStringLiteral("pos_%1_3").arg(_clock.now().toMSecsSinceEpoch());
    expected.staffId = 7;
    expected.shiftId = read(shiftProvider).state().activeShift->serverShiftId;
    const CreateOrderPayload& payload = std::get<CreateOrderPayload>(prepared);
    // Comparing indented dumps makes a failure show the differing key on its own line.
    EXPECT_EQ(payload.toJson().dump(2), expected.toJson().dump(2));
    EXPECT_NEAR(payload.changeDue, expected.changeDue, 0.005);
    // Were both shift ids empty, the comparison above would still hold, so the expected id is
    // checked to be present.
    EXPECT_TRUE(expected.shiftId.has_value());
}

// The same machine is passed with both tenders. The card payload keeps its id and has no change
// due; the cash payload must drop it even though the tender still names it.
TEST_F(CheckoutSettleSequenceTest, ACardTerminalIsSentOnlyWithTheCardTender)
{
    add(test::karahi);
    const PaymentPartnerModel machineB{2, QStringLiteral("Card Machine B"), 2.0};
    const SettlePreparation byCard = prepare({QStringLiteral("card"), machineB, 0});
    ASSERT_TRUE(std::holds_alternative<CreateOrderPayload>(byCard));
    EXPECT_EQ(std::get<CreateOrderPayload>(byCard).paymentPartnerId, 2);
    EXPECT_EQ(std::get<CreateOrderPayload>(byCard).changeDue, 0.0);
    const SettlePreparation byCash = prepare({QStringLiteral("cash"), machineB, 5000});
    EXPECT_EQ(std::get<CreateOrderPayload>(byCash).paymentPartnerId, std::nullopt);
}

// An id of 0 is treated like no id and creates an order; 9001 goes to the settle route of that
// order.
TEST_F(CheckoutSettleSequenceTest, TheActiveOrderIdDecidesBetweenSettlingAndCreating)
{
    const struct {
        std::optional<qint64> orderId;
        const char* expectedPath;
    } cases[] = {{std::nullopt, "/orders"}, {0, "/orders"}, {9001, "/orders/9001/settle"}};
    for (const auto& testCase : cases) {
        // Clears the previous row's request, so that the count of one below belongs to this row
        // alone.
        _backend.clearRequests();
        CreateOrderPayload payload;
        payload.orderType = QStringLiteral("counter");
        payload.paymentMethod = QStringLiteral("cash");
        // Gives each row its own identifier: pos_1_-1, pos_1_0 and pos_1_9001.
        payload.clientUuid = QStringLiteral("pos_1_%1").arg(testCase.orderId.value_or(-1));
        payload.orderId = testCase.orderId;
        try {
            test::await(CheckoutSettleSequence::place(read(orderRepositoryProvider), payload));
        } catch (const std::exception&) {
            // Only the route taken matters here.
        }
        // The list covers both routes, so a size of one also rules out a payload being created and
        // settled. The path is compared by its ending, which leaves any prefix open, and "/orders"
        // cannot match a settle path.
        const QList<test::RecordedRequest> sent = orderRequests();
        ASSERT_EQ(sent.size(), 1) << testCase.expectedPath;
        EXPECT_TRUE(sent.front().path.endsWith(QString::fromLatin1(testCase.expectedPath)))
            << sent.front().path.toStdString();
    }
}
