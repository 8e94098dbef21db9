/*
 * Checks partial refunds against a table of orders. A refund is the rounded share of the paid
 * total for the line value returned so far, less the rounded share already given back, which keeps
 * the parts adding up to the total.
 */
#include "core/models/refund_pricing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct RefundPricingCase {
    const char* name;
    RefundPricing pricing;
    double earlier; // line value refunded before
    double added;   // line value of this refund's units
    double expected;
};

class RefundPricingRefund : public ::testing::TestWithParam<RefundPricingCase> { };

TEST_P(RefundPricingRefund, GivesBackTheRoundedWholeLessWhatWasGivenBack)
{
    const RefundPricingCase& refund = GetParam();
    // In the second-unit case 144.63 / 124.68 of 24.68 rounds to 28.63 and of 12.34 to 14.31, so
    // the refund is 14.32, a cent more than the first.
    EXPECT_DOUBLE_EQ(refund.pricing.refund(refund.earlier, refund.added), refund.expected);
}

// 1550 less 155 plus 223.20 tax, 1618.20 paid; 124.68 plus 19.95 tax, 144.63 paid.
INSTANTIATE_TEST_SUITE_P(
    Amounts, RefundPricingRefund,
    ::testing::Values(
        RefundPricingCase{"discount off and tax on", RefundPricing::of(1550, 155, 223.2, 1618.2), 0, 350, 365.4},
        RefundPricingCase{"the last unit gives back the rest", RefundPricing::of(1550, 155, 223.2, 1618.2), 350, 1200,
                          1252.8},
        RefundPricingCase{"a second unit rounds on both", RefundPricing::of(124.68, 0, 19.95, 144.63), 12.34, 12.34,
                          14.32},
        RefundPricingCase{"never more than the total left", RefundPricing::of(100, 0, 16, 116), 50, 80, 58},
        RefundPricingCase{"nothing once the total is back", RefundPricing::of(100, 0, 16, 116), 120, 10, 0},
        RefundPricingCase{"no subtotal takes the value as it is", RefundPricing::of(0, 0, 25, 125), 0, 40, 40},
        RefundPricingCase{"nothing from an order without a total", RefundPricing::of(100, 0, 0, 0), 0, 40, 0}),
    [](const auto& testCase) {
        std::string name = testCase.param.name;
        // Google Test parameter names can't contain spaces.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
