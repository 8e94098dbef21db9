/*
 * Checks how a discount is judged against two tiers of limits and which preset chips those limits
 * produce. Both table-driven tests build a settings model from a small set of thresholds, call the
 * evaluator and compare its answer, down to the wording of the reasons. The first runs once per
 * row as a parameterized test; the second loops over its rows inside a single test and names the
 * row that failed. Cases share no changing state, so rows can be added or reordered freely.
 */
#include "pos/services/discount_policy_evaluator.h"

#include "core/models/pos_settings_model.h"
#include "pos/repositories/param_case_name.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Tier 1 is what a cashier may give alone, tier 2 the absolute cap; each has a limit in percent
// and one in rupees.
struct Thresholds {
    double t1Percent = 10;
    double t1Amount = 500;
    double t2Percent = 30;
    double t2Amount = 3000;
};

PosSettingsModel settingsWith(const Thresholds& thresholds)
{
    PosSettingsModel settings;
    settings.discountT1Value = thresholds.t1Percent;
    settings.discountT1Cap = thresholds.t1Amount;
    settings.discountT2Value = thresholds.t2Percent;
    settings.discountT2Cap = thresholds.t2Amount;
    return settings;
}

struct EvaluateCase {
    const char* name;
    Thresholds thresholds;
    const char* discountType;
    // What a coupon has left to discount. Flat amounts are held to it, while a percentage is taken
    // of the subtotal: 5 % of 1000 gives 50 even with 0 remaining.
    double remainingSubtotal;
    double subtotal;
    double value;
    DiscountPolicyResult expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type; without it a failing case would be printed as raw bytes.
void PrintTo(const EvaluateCase& evaluateCase, std::ostream* out)
{
    *out << evaluateCase.name;
}

DiscountPolicyResult pin(double rupees, const char* reason)
{
    return DiscountPolicyResult::valid(true, rupees, QString::fromUtf8(reason));
}

DiscountPolicyResult refused(const char* reason, double rupees)
{
    return DiscountPolicyResult::blocked(QString::fromUtf8(reason), rupees);
}

class DiscountPolicy : public ::testing::TestWithParam<EvaluateCase> { };

TEST_P(DiscountPolicy, JudgesTheDiscountAgainstBothTiers)
{
    const EvaluateCase& c = GetParam();
    const DiscountPolicyResult result = DiscountPolicyEvaluator::evaluate(
        settingsWith(c.thresholds), QString::fromUtf8(c.discountType), c.remainingSubtotal, c.subtotal, c.value);

    EXPECT_EQ(result.isBlocked, c.expected.isBlocked);
    EXPECT_EQ(result.requiresPin, c.expected.requiresPin);
    // The two reasons are compared separately, so a text that lands in the wrong one of them fails
    // the case.
    EXPECT_EQ(result.reason, c.expected.reason);
    EXPECT_EQ(result.pinReason, c.expected.pinReason);
    EXPECT_DOUBLE_EQ(result.effectiveRupees, c.expected.effectiveRupees);
}

// A const object without an initializer compiles here only because each member of Thresholds has a
// default value.
const Thresholds defaults;
// Zero switches a limit off instead of forbidding discounts: with these, 95 % of 1000 passes as
// 950 without a PIN.
const Thresholds allOff{0, 0, 0, 0};

// A limit is crossed only above it: 10 % passes at a threshold of 10, and 30 % at a cap of 30 asks
// for a PIN but is not refused. The tie rows use halves that binary stores exactly (10.25, 600.5,
// 12.5, 2500.5), so rounding half to even would show 10.2, 600, 12 and 2500 and fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscountPolicy,
    ::testing::Values(
        EvaluateCase{"nothing entered", defaults, "percentage", 2000, 2000, 0,
                     refused("Discount amount must be greater than zero.", 0)},
        EvaluateCase{"negative amount", defaults, "fixed", 2000, 2000, -50,
                     refused("Discount amount must be greater than zero.", 0)},
        EvaluateCase{"at the cashier threshold", defaults, "percentage", 2000, 2000, 10,
                     DiscountPolicyResult::valid(false, 200)},
        EvaluateCase{"just above the cashier threshold", defaults, "percentage", 2000, 2000, 10.5,
                     pin(210, "10.5% exceeds cashier threshold of 10%")},
        EvaluateCase{"exactly at the cap still needs a manager", defaults, "percentage", 2000, 2000, 30,
                     pin(600, "30.0% exceeds cashier threshold of 10%")},
        EvaluateCase{"above the cap", defaults, "percentage", 2000, 2000, 30.5,
                     refused("Discount exceeds policy limit (30.5% exceeds absolute policy cap of 30%).", 610)},
        EvaluateCase{"flat under the percentage but over the cashier amount", defaults, "fixed", 20000, 20000, 600,
                     pin(600, "Rs. 600 exceeds cashier threshold of Rs. 500")},
        EvaluateCase{
            "flat over the amount cap", defaults, "fixed", 20000, 20000, 3500,
            refused("Discount exceeds policy limit (Rs. 3500 exceeds absolute policy cap of Rs. 3000).", 3500)},
        EvaluateCase{"flat with nothing left to discount", defaults, "fixed", 0, 1000, 100,
                     refused("Discount cannot exceed remaining subtotal of Rs. 0.00.", 100)},
        EvaluateCase{"flat above what the coupon left", defaults, "fixed", 149.5, 1000, 150,
                     refused("Discount cannot exceed remaining subtotal of Rs. 149.50.", 150)},
        EvaluateCase{"a percentage is not held to the remaining subtotal", allOff, "percentage", 0, 1000, 5,
                     DiscountPolicyResult::valid(false, 50)},
        EvaluateCase{"flat on a zero subtotal counts as no percent", defaults, "fixed", 400, 0, 400,
                     DiscountPolicyResult::valid(false, 400)},
        EvaluateCase{"every threshold off", allOff, "percentage", 1000, 1000, 95,
                     DiscountPolicyResult::valid(false, 950)},
        EvaluateCase{"percent tie rounds away from zero", defaults, "percentage", 1000, 1000, 10.25,
                     pin(102.5, "10.3% exceeds cashier threshold of 10%")},
        EvaluateCase{"amount tie rounds away from zero",
                     {0, 500, 0, 0},
                     "fixed",
                     100000,
                     100000,
                     600.5,
                     pin(600.5, "Rs. 601 exceeds cashier threshold of Rs. 500")},
        EvaluateCase{"threshold tie rounds away from zero",
                     {12.5, 0, 0, 0},
                     "percentage",
                     1000,
                     1000,
                     20,
                     pin(200, "20.0% exceeds cashier threshold of 13%")},
        EvaluateCase{
            "cap tie rounds away from zero",
            {0, 0, 0, 2500.5},
            "fixed",
            5000,
            5000,
            2600,
            refused("Discount exceeds policy limit (Rs. 2600 exceeds absolute policy cap of Rs. 2501).", 2600)}),
    test::paramCaseName<EvaluateCase>);

struct ChipCase {
    const char* name;
    Thresholds thresholds;
    const char* discountType;
    QList<double> expected;
};

TEST(DiscountPresetChips, FollowTheThresholdsAndFallBackToFixedSets)
{
    // The default percentages are half the cashier threshold, the threshold, the midpoint and the
    // cap: 5, 10, (10 + 30) / 2 = 20, 30. Flat chips become round sums: the midpoint 1750 turns
    // into 1800, and half of 250, which is 125, into 150. Nothing above the cap is offered, so a
    // threshold of 40 under a cap of 30 leaves its half, 20, and the cap.
    const ChipCase cases[] = {
        {"percentage defaults", defaults, "percentage", {5, 10, 20, 30}},
        {"flat defaults", defaults, "fixed", {250, 500, 1800, 3000}},
        {"tier 1 at 5 has no half chip", {5, 500, 30, 3000}, "percentage", {5, 18, 30}},
        {"ties round away from zero", {7, 500, 30, 3000}, "percentage", {4, 7, 19, 30}},
        {"flat half tie", {0, 250, 0, 3000}, "fixed", {150, 250, 1600, 3000}},
        {"no percentage cap", {10, 500, 0, 3000}, "percentage", {5, 10, 15, 20}},
        {"no amount cap", {10, 500, 30, 0}, "fixed", {250, 500}},
        {"no amounts at all", {10, 0, 30, 0}, "fixed", {50, 100, 200, 500}},
        {"cashier threshold above the cap", {40, 500, 30, 3000}, "percentage", {20, 30}},
        {"any type other than percentage is flat", defaults, "F", {250, 500, 1800, 3000}},
    };
    for (const ChipCase& c : cases) {
        EXPECT_EQ(
            DiscountPolicyEvaluator::computePresetChips(QString::fromUtf8(c.discountType), settingsWith(c.thresholds)),
            c.expected)
            << c.name;
    }
}

} // namespace
