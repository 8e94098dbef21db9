/*
 * Checks how coupons and manual discounts are judged, applied to the cart and worded for the
 * cashier. The fixture puts a single item of Rs. 2000 in the cart and gives both controllers that
 * same cart, so a coupon applied through one lowers what the other may still take off. Coupon
 * codes go to the scripted back end; manual discounts go through the scripted manager approvals
 * when they pass the cashier's threshold. Tests set up the reply or approval first, then await the
 * controller's call and read the cart and the controller's state.
 */
#include "pos/presentation/screens/checkout/discounts_accordion_controller.h"
#include "pos/presentation/screens/checkout/manual_discount_panel_controller.h"

#include "checkout_fixture.h"
#include "core/api/api_exception.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/seed_menu_items.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

class DiscountsTest : public test::CheckoutFixture {
protected:
    // A round subtotal keeps the sums easy: 10 % is Rs. 200, and Rs. 600 is 30 %.
    DiscountsTest() { read(cartProvider).addCustomItem(std::nullopt, QStringLiteral("Catering tray"), 1, 2000); }

    CartNotifier& cart() { return read(cartProvider); }

    // Built on first use and kept, so that mode, entry and error text carry over from one call to
    // the next within a test.
    ManualDiscountPanelController& panel()
    {
        if (!_panel) {
            _panel = std::make_unique<ManualDiscountPanelController>(cart(), read(posSettingsProvider),
                                                                     _approvals.authoriser(), [this] { ++_changes; });
        }
        return *_panel;
    }

    DiscountsAccordionController& accordion()
    {
        if (!_accordion) {
            _accordion = std::make_unique<DiscountsAccordionController>(cart(), read(orderRepositoryProvider),
                                                                        [this] { ++_changes; });
        }
        return *_accordion;
    }

    // An approval by manager 3. The name is optional because the text for an applied discount
    // depends on whether there is one.
    static ManagerAuthorizationResult manager(std::optional<QString> name)
    {
        ManagerAuthorizationResult result;
        result.success = true;
        result.managerId = 3;
        result.managerName = std::move(name);
        return result;
    }

    // Both controllers report their changes to this one counter.
    int _changes = 0;
    // The controllers refer to the cart, which belongs to the base fixture. As members of the
    // derived class they are destroyed before it.
    std::unique_ptr<ManualDiscountPanelController> _panel;
    std::unique_ptr<DiscountsAccordionController> _accordion;
};

} // namespace

TEST(DiscountsAccordionRules, CodesVerdictsAndFailuresReadAsTheCashierSeesThem)
{
    // Codes are trimmed and put in capitals.
    EXPECT_EQ(DiscountsAccordionController::codeOf(QStringLiteral("  save10 ")), QStringLiteral("SAVE10"));
    // The type is matched without regard to case, and whatever is not a percentage becomes "F". A
    // code in the verdict wins over the one passed in, so FLAT200 replaces SAVE10; a missing code
    // falls back to the one passed in, and a missing value to 0.
    const struct {
        const char* name;
        Json verdict;
        AppliedCoupon coupon;
    } cases[] = {
        {"percentage in capitals",
         Json{{"discount_type", "PERCENTAGE"}, {"discount_value", 10}},
         {QStringLiteral("SAVE10"), 10, QStringLiteral("P")}},
        {"anything else is flat",
         Json{{"discount_type", "fixed"}, {"discount_value", 200}, {"code", "FLAT200"}},
         {QStringLiteral("FLAT200"), 200, QStringLiteral("F")}},
        {"no value, no type", Json::object(), {QStringLiteral("SAVE10"), 0, QStringLiteral("F")}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(DiscountsAccordionController::couponOf(testCase.verdict, QStringLiteral("SAVE10")), testCase.coupon)
            << testCase.name;
    }
    const ApiException refused(QStringLiteral("COUPON_EXPIRED"), QStringLiteral("Coupon has expired."), 422);
    EXPECT_EQ(DiscountsAccordionController::errorTextOf(refused),
              QStringLiteral("ApiException [COUPON_EXPIRED] (Status: 422): Coupon has expired."));
    // The leading "Exception: " of an ordinary error is dropped, while an ApiException keeps its
    // code and status.
    EXPECT_EQ(DiscountsAccordionController::errorTextOf(std::runtime_error("Exception: bad reply")),
              QStringLiteral("bad reply"));
    EXPECT_EQ(DiscountsAccordionController::appliedText({QStringLiteral("SAVE10"), 10, QStringLiteral("P")}),
              QStringLiteral("Coupon: SAVE10 (10%)"));
}

TEST_F(DiscountsTest, ACodeIsCheckedByTheBackEndAndARefusalKeepsTheEarlierCoupon)
{
    // The customer carries its number under "customer_id" and has no "id", so the request shows
    // that the number is found under that key too.
    Json customer = imran();
    customer.erase("id");
    customer["customer_id"] = 501;
    cart().attachCustomer(customer);
    EXPECT_TRUE(test::await(accordion().applyCouponCode(QStringLiteral(" save10 "))));
    const QList<test::RecordedRequest> sent =
        _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/coupons/validate"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.front().json().at("code"), "SAVE10");
    EXPECT_EQ(sent.front().json().at("customer_id"), 501);
    ASSERT_TRUE(cart().state().coupon.has_value());
    EXPECT_EQ(cart().state().coupon->code, QStringLiteral("SAVE10"));
    EXPECT_EQ(_changes, 1);

    // Queued for the next validation, so the first code is accepted and the second refused.
    _backend.queueReply(
        QStringLiteral("POST"), QStringLiteral("/coupons/validate"),
        test::ScriptedReply{
            .status = 422,
            .body = Json{{"success", false}, {"code", "COUPON_INVALID"}, {"message", "Coupon not found."}}});
    EXPECT_FALSE(test::await(accordion().applyCouponCode(QStringLiteral("nope"))));
    EXPECT_EQ(accordion().state().couponError,
              QStringLiteral("ApiException [COUPON_INVALID] (Status: 422): Coupon not found."));
    // A refusal leaves the earlier coupon in the cart, ends the applying state and reports no
    // change, so the counter stays at 1.
    EXPECT_EQ(cart().state().coupon->code, QStringLiteral("SAVE10"));
    EXPECT_FALSE(accordion().state().isApplying);
    EXPECT_EQ(_changes, 1);
}

TEST_F(DiscountsTest, EntriesAreJudgedOnTheSeedTiers)
{
    const struct {
        const char* name;
        const char* mode;
        const char* entry;
        std::optional<QString> askedFor; // the manager dialog's description
        std::optional<QString> error;
        bool isApplied;
    } cases[] = {
        {"10 % at once", "percentage", "10", std::nullopt, std::nullopt, true},
        {"15 % needs a manager", "percentage", "15",
         QStringLiteral("Authorize 15% discount (15.0% exceeds cashier threshold of 10%)"),
         QStringLiteral("Manager authorization required (15.0% exceeds cashier threshold of 10%)."), false},
        {"31 % is refused", "percentage", "31", std::nullopt, std::nullopt, false},
        {"Rs. 600 needs a manager", "fixed", "600",
         QStringLiteral("Authorize Rs. 600.00 discount (30.0% exceeds cashier threshold of 10%)"),
         QStringLiteral("Manager authorization required (30.0% exceeds cashier threshold of 10%)."), false},
        {"Rs. 2500 is refused", "fixed", "2500", std::nullopt,
         QStringLiteral("Discount cannot exceed remaining subtotal of Rs. 2000.00."), false},
        {"nan does nothing", "percentage", "nan", std::nullopt, std::nullopt, false},
        {"inf does nothing", "fixed", "inf", std::nullopt, std::nullopt, false},
    };
    for (const auto& testCase : cases) {
        // Clears the last case's discount and approvals. The panel itself is kept, so mode and
        // entry are set anew for every case.
        cart().applyManualDiscount(std::nullopt);
        _approvals = {};
        panel().setMode(QString::fromLatin1(testCase.mode));
        panel().setValueText(QString::fromLatin1(testCase.entry));
        test::await(panel().applyEntry());
        // No approval is queued in this test, so the entries that need a manager stay unapplied.
        EXPECT_EQ(cart().state().manualDiscount.has_value(), testCase.isApplied) << testCase.name;
        if (testCase.askedFor.has_value()) {
            ASSERT_EQ(_approvals.asked().size(), 1) << testCase.name;
            EXPECT_EQ(_approvals.asked().front().description, *testCase.askedFor) << testCase.name;
            EXPECT_EQ(panel().state().discountError, testCase.error) << testCase.name;
        } else {
            EXPECT_TRUE(_approvals.asked().isEmpty()) << testCase.name;
            // Where no text is expected the error is left unchecked, as for the 31 % entry.
            if (testCase.error.has_value()) {
                EXPECT_EQ(panel().state().discountError, testCase.error) << testCase.name;
            }
        }
    }
}

TEST_F(DiscountsTest, AFlatDiscountCannotExceedWhatTheCouponLeft)
{
    // The coupon leaves 2000 - 500 = 1500, so 1600 is too much although it is below the cart's
    // full price.
    cart().applyCoupon(AppliedCoupon{QStringLiteral("FLAT500"), 500, QStringLiteral("F")});
    panel().setMode(QStringLiteral("fixed"));
    test::await(panel().applyDiscount(1600));
    EXPECT_EQ(panel().state().discountError,
              QStringLiteral("Discount cannot exceed remaining subtotal of Rs. 1500.00."));
    EXPECT_FALSE(cart().state().manualDiscount.has_value());
}

TEST_F(DiscountsTest, AnApprovedDiscountRecordsItsManagerAndChipsToggle)
{
    _approvals.authoriseNext(manager(QStringLiteral("Sana Raza")));
    test::await(panel().applyDiscount(15));
    ASSERT_TRUE(cart().state().manualDiscount.has_value());
    EXPECT_EQ(cart().state().manualDiscount->authorizerId, 3);
    EXPECT_EQ(panel().appliedText(), QStringLiteral("Manual: 15% Off (-Rs. 300.00) (Sana Raza)"));
    // The amount put to the manager is in rupees: 15 % of 2000 is 300.
    EXPECT_EQ(_approvals.asked().front().impactAmount, 300.0);

    _approvals.authoriseNext(manager(std::nullopt));
    // The new discount takes the place of the 15 % one: 20 % of 2000 is 400, not added to the
    // earlier 300.
    test::await(panel().applyDiscount(20));
    EXPECT_EQ(panel().appliedText(), QStringLiteral("Manual: 20% Off (-Rs. 400.00)")) << "no name, no authoriser";

    // 5 % is under the cashier's 10 %, so no approval is queued for the chips.
    test::await(panel().tapChip(5));
    EXPECT_TRUE(panel().isChipSelected(5));
    test::await(panel().tapChip(5));
    EXPECT_FALSE(cart().state().manualDiscount.has_value()) << "the selected chip removes it";
    // Applied once more, since the tap before it removed the discount and the mode switch needs
    // one to keep.
    test::await(panel().tapChip(5));
    panel().setMode(QStringLiteral("fixed"));
    EXPECT_TRUE(cart().state().manualDiscount.has_value()) << "a mode switch keeps what is applied";
    // What is applied is 5 %, so in fixed mode the chip for 5 does not show as selected.
    EXPECT_FALSE(panel().isChipSelected(5));
    // The cap reads 3000 with only 2000 in the cart, so it does not follow the subtotal.
    EXPECT_EQ(panel().capText(), QStringLiteral("Cap: Rs. 3000 (PIN > Rs. 500)"));
}
