/*
 * Checks the cart as a value: its totals, its copies with changed or cleared fields, and the way
 * its lines split into unsent and fired ones. The totals table runs each case through the separate
 * getters and then through totals(), with exact comparisons because rounding at the wrong step
 * shows up as a cent. The last tests cover when drafts may be sent and how fired lines are
 * numbered into rounds.
 */
#include "core/models/cart_state.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <utility>
#include <vector>

namespace {

// Lines built here share menu id 1 and the same name, so tests tell them apart by line id.
CartItem line(const char* lineId, double price, qint64 quantity = 1)
{
    CartItem item;
    item.lineId = QString::fromUtf8(lineId);
    item.menuId = 1;
    item.name = QStringLiteral("Item");
    item.price = price;
    item.quantity = quantity;
    return item;
}

// Either number may be absent, since grouping into rounds treats a missing batch number and a
// missing batch id differently.
CartItem firedLine(const char* lineId, std::optional<qint64> orderBatchId, std::optional<qint64> batchNumber)
{
    CartItem item = line(lineId, 100);
    item.isFired = true;
    item.orderBatchId = orderBatchId;
    item.batchNumber = batchNumber;
    return item;
}

AppliedCoupon coupon(const char* type, double value)
{
    return AppliedCoupon{QStringLiteral("CODE"), value, QString::fromUtf8(type)};
}

AppliedManualDiscount manual(const char* type, double value)
{
    AppliedManualDiscount discount;
    discount.discountType = QString::fromUtf8(type);
    discount.valueEntered = value;
    return discount;
}

// A cart described by its inputs and the seven figures it must produce. The price is a base price
// without options, so a line's unit price is just that price rounded to the cent.
struct TotalsCase {
    const char* name;
    std::vector<std::pair<double, qint64>> lines; // price, quantity
    std::optional<AppliedCoupon> coupon;
    std::optional<AppliedManualDiscount> manualDiscount;
    double taxRate;
    CartTotals expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const TotalsCase& c, std::ostream* out)
{
    *out << '"' << c.name << '"';
}

class CartTotalsTest : public ::testing::TestWithParam<TotalsCase> { };

} // namespace

// Traces one cart through the steps. For 333.33 with a 12.5 percent coupon and a 10 percent manual
// discount, the coupon is 41.66625, rounded to 41.67, and the manual discount is 33.333, rounded
// to 33.33. Together they take off 75, leaving 258.33. Tax at 16 percent is 41.3328, rounded to
// 41.33, and the customer pays 299.66.
TEST_P(CartTotalsTest, RoundsToTheCentAtTheNamedStepsOnly)
{
    const TotalsCase& c = GetParam();
    CartState state;
    // Line totals are rounded before they are added: 10.125 × 2 counts as 20.26, and with the line
    // of 5 the subtotal is 25.26. The shared line id does not merge lines.
    for (const auto& [price, quantity] : c.lines) {
        state.items.append(line("l", price, quantity));
    }
    // Only an exact capital P means percent. A coupon of type "p" with value 10 takes 10 off a
    // subtotal of 1000, not 100.
    state.coupon = c.coupon;
    // The type is matched exactly here too: "Percentage" with value 5 takes off 5, where
    // "percentage" would take 50 off 1000.
    state.manualDiscount = c.manualDiscount;
    state.taxRate = c.taxRate;

    // Exact comparisons: every figure must be the cent value itself.
    EXPECT_EQ(state.subtotal(), c.expected.subtotal);
    // A flat coupon is capped at the subtotal, so 500 on a cart of 300 gives 300. A percentage is
    // not capped: 150 percent of 300 is reported as 450.
    EXPECT_EQ(state.couponDiscountAmount(), c.expected.couponDiscountAmount);
    // A percentage is taken from the full subtotal, not from what the coupon leaves. The result is
    // then limited to the room left: after a coupon of 900 on 1000, a flat 200 shrinks to 100, and
    // after a coupon of 450 on 300 nothing is left, so it is 0.
    EXPECT_EQ(state.manualDiscountAmount(), c.expected.manualDiscountAmount);
    // Flat amounts keep their fractions until this sum: 0.333 + 0.333 is 0.666, rounded to 0.67.
    // Rounding each one first would give 0.66.
    EXPECT_EQ(state.totalDiscounts(), c.expected.totalDiscounts);
    // Never drops below zero, even when the coupon of 450 exceeds the subtotal of 300.
    EXPECT_EQ(state.taxableAmount(), c.expected.taxableAmount);
    // A negative rate counts as no tax, so -5 on 1000 gives 0 and does not lower the price.
    EXPECT_EQ(state.taxAmount(), c.expected.taxAmount);
    EXPECT_EQ(state.totalPayable(), c.expected.totalPayable);

    state.isTaxInclusive = true; // read by no total
    // Taken after the flag is switched on, so the same tax and payable amount must come out as
    // before.
    const CartTotals totals = state.totals();
    EXPECT_EQ(totals.taxAmount, c.expected.taxAmount);
    EXPECT_EQ(totals.totalPayable, c.expected.totalPayable);
}

// Expected: subtotal, coupon, manual, total discounts, taxable, tax, payable.
INSTANTIATE_TEST_SUITE_P(
    Tickets, CartTotalsTest,
    ::testing::Values(
        TotalsCase{
            "EmptyCartIgnoresDiscountsAndTax", {}, coupon("P", 10), manual("fixed", 50), 16, {0, 0, 0, 0, 0, 0, 0}},
        TotalsCase{"FlatCouponCappedAtTheSubtotal",
                   {{300, 1}},
                   coupon("F", 500),
                   std::nullopt,
                   16,
                   {300, 300, 0, 300, 0, 0, 0}},
        TotalsCase{"PercentCouponAboveHundredLeavesNoRoom",
                   {{300, 1}},
                   coupon("P", 150),
                   manual("fixed", 50),
                   16,
                   {300, 450, 0, 450, 0, 0, 0}},
        TotalsCase{"FlatManualDiscountLimitedToTheRoomLeft",
                   {{1000, 1}},
                   coupon("P", 90),
                   manual("fixed", 200),
                   0,
                   {1000, 900, 100, 1000, 0, 0, 0}},
        TotalsCase{"PercentManualDiscountLimitedToTheRoomLeft",
                   {{100, 1}},
                   coupon("F", 95),
                   manual("percentage", 10),
                   0,
                   {100, 95, 5, 100, 0, 0, 0}},
        TotalsCase{"TaxIsAddedOnTop", {{1000, 1}}, std::nullopt, std::nullopt, 16, {1000, 0, 0, 0, 1000, 160, 1160}},
        TotalsCase{"ZeroTaxRate", {{1000, 1}}, std::nullopt, std::nullopt, 0, {1000, 0, 0, 0, 1000, 0, 1000}},
        TotalsCase{"NegativeTaxRate", {{1000, 1}}, std::nullopt, std::nullopt, -5, {1000, 0, 0, 0, 1000, 0, 1000}},
        TotalsCase{"OnlyTypePIsAPercentage",
                   {{1000, 1}},
                   coupon("p", 10),
                   manual("Percentage", 5),
                   0,
                   {1000, 10, 5, 15, 985, 0, 985}},
        TotalsCase{"SubtotalSumsRoundedLineTotals",
                   {{10.125, 2}, {5, 1}},
                   std::nullopt,
                   std::nullopt,
                   0,
                   {25.26, 0, 0, 0, 25.26, 0, 25.26}},
        TotalsCase{"FlatDiscountsStayUnroundedUntilSummed",
                   {{99.99, 1}},
                   coupon("F", 0.333),
                   manual("fixed", 0.333),
                   0,
                   {99.99, 0.333, 0.333, 0.67, 99.32, 0, 99.32}},
        TotalsCase{"PercentStepsRoundHalfAwayFromZero",
                   {{333.33, 1}},
                   coupon("P", 12.5),
                   manual("percentage", 10),
                   16,
                   {333.33, 41.67, 33.33, 75, 258.33, 41.33, 299.66}}),
    [](const ::testing::TestParamInfo<TotalsCase>& param) { return std::string(param.param.name); });

TEST(CartState, ANewCartIsEmptyWithTheDocumentedDefaults)
{
    const CartState state;
    EXPECT_TRUE(state.isEmpty());
    EXPECT_FALSE(state.isNotEmpty());
    EXPECT_EQ(state.orderType, QStringLiteral("counter"));
    // The default fee stays outside totalPayable: in the totals table, 1000 at 16 percent comes to
    // 1160 and not 1161.
    EXPECT_EQ(state.posFeeAmount, 1.0);
    EXPECT_EQ(state.posFeeLabel, QStringLiteral("POS Service Fee"));
    EXPECT_EQ(state.totalItemsCount(), 0);
    EXPECT_TRUE(state.firedRoundsGrouped().empty());
}

namespace {

// Gives a value to each of the six fields that have a clear flag, so a flag that did nothing would
// leave a visible difference.
CartState fullState()
{
    CartState state;
    state.items = {line("a", 10)};
    state.orderType = QStringLiteral("dinein");
    state.tableNumber = QStringLiteral("T4");
    state.customer = Json{{"id", 7}, {"name", "Bilal"}};
    state.coupon = coupon("P", 10);
    state.manualDiscount = manual("fixed", 5);
    state.taxRate = 16;
    state.activeOrderId = 301;
    state.offlineClientUuid = QStringLiteral("ord_1_1");
    state.isRecalledOrder = true;
    return state;
}

} // namespace

TEST(CartState, CopyWithReplacesGivenFieldsAndKeepsTheRest)
{
    const CartState state = fullState();
    EXPECT_EQ(state.copyWith({}), state);

    const CartState changed = state.copyWith({.items = QList<CartItem>{line("b", 20, 2)},
                                              .tableNumber = QStringLiteral("T9"),
                                              .coupon = coupon("F", 3),
                                              .taxRate = 5,
                                              .activeOrderId = 302});
    // The expected state is the original with just the five fields reassigned, so the comparison
    // also catches a field that changed by accident.
    CartState expected = state;
    expected.items = {line("b", 20, 2)};
    expected.tableNumber = QStringLiteral("T9");
    expected.coupon = coupon("F", 3);
    expected.taxRate = 5;
    expected.activeOrderId = 302;
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(state, fullState()); // the earlier state is untouched
}

TEST(CartState, ClearFlagsMakeFieldsAbsentAndWinOverAGivenValue)
{
    // Each flag is paired with a new value for the same field, because a flag tested alone would
    // not show which of the two wins.
    const CartState cleared = fullState().copyWith({.tableNumber = QStringLiteral("T9"),
                                                    .customer = Json{{"id", 8}},
                                                    .coupon = coupon("F", 3),
                                                    .manualDiscount = manual("fixed", 1),
                                                    .activeOrderId = 5,
                                                    .offlineClientUuid = QStringLiteral("other"),
                                                    .clearTableNumber = true,
                                                    .clearCustomer = true,
                                                    .clearCoupon = true,
                                                    .clearManualDiscount = true,
                                                    .clearActiveOrderId = true,
                                                    .clearOfflineClientUuid = true});
    // Fields without a clear flag, such as the items and the tax rate, must come through
    // unchanged.
    CartState expected = fullState();
    expected.tableNumber.reset();
    expected.customer.reset();
    expected.coupon.reset();
    expected.manualDiscount.reset();
    expected.activeOrderId.reset();
    expected.offlineClientUuid.reset();
    EXPECT_EQ(cleared, expected);
}

TEST(CartState, SplitsLinesIntoUnsentAndFiredInCartOrder)
{
    CartState state;
    CartItem batched = line("batched", 10, 4);
    batched.orderBatchId = 5; // a batch id alone makes the line fired
    state.items = {line("first", 10, 2), firedLine("fired", std::nullopt, std::nullopt), batched, line("last", 10, 3)};

    EXPECT_EQ(state.unsentItems(), (QList<CartItem>{state.items[0], state.items[3]}));
    // Counts add up quantities, not lines: the unsent lines hold 2 + 3 = 5, and the whole cart 2 +
    // 1 + 4 + 3 = 10.
    EXPECT_EQ(state.unsentCount(), 5);
    EXPECT_TRUE(state.hasUnsentItems());
    EXPECT_EQ(state.firedItems(), (QList<CartItem>{state.items[1], state.items[2]}));
    EXPECT_TRUE(state.hasFiredItems());
    EXPECT_EQ(state.totalItemsCount(), 10);

    state.items = {firedLine("fired", 1, 1)};
    EXPECT_FALSE(state.hasUnsentItems());
    EXPECT_EQ(state.unsentCount(), 0);
}

TEST(CartState, DraftsCanBeFiredOnlyOnADineInOrRecalledTicket)
{
    struct Case {
        const char* orderType;
        bool isRecalledOrder;
        bool hasUnsentLine;
        bool canFire;
    };
    // Sending needs an unsent line and also either the order type "dinein" or a recalled ticket.
    // The type is case-sensitive, so "DineIn" does not qualify. A recalled counter order does, and
    // a recalled dine-in order with nothing unsent does not.
    const Case cases[] = {
        {"counter", false, true, false}, {"dinein", false, true, true},  {"counter", true, true, true},
        {"DineIn", false, true, false},  {"dinein", true, false, false},
    };
    for (const Case& c : cases) {
        CartState state;
        state.orderType = QString::fromUtf8(c.orderType);
        state.isRecalledOrder = c.isRecalledOrder;
        state.items = {c.hasUnsentLine ? line("a", 10) : firedLine("a", 1, 1)};
        EXPECT_EQ(state.canFireDrafts(), c.canFire) << c.orderType << " recalled " << c.isRecalledOrder;
    }
}

TEST(CartState, GroupsFiredLinesUnderTheirKitchenRound)
{
    using Rounds = std::map<qint64, QStringList>;
    struct Case {
        const char* name;
        QList<CartItem> items;
        Rounds expected;
    };
    // Once a fired line has a batch number, those numbers are the rounds and batch ids play no
    // part: the line with id 80 and no number joins round 1. When no fired line has one, the
    // distinct batch ids are sorted and numbered from 1, so 42 becomes round 1 and 57 round 2. A
    // missing id counts as 0 and therefore sorts ahead of 5.
    const Case cases[] = {
        {"round numbers; a line without one goes to round 1",
         {firedLine("r2", 90, 2), firedLine("none", 80, std::nullopt), line("draft", 1), firedLine("r1", 70, 1)},
         {{1, {"none", "r1"}}, {2, {"r2"}}}},
        {"batch ids in ascending order",
         {firedLine("57a", 57, {}), firedLine("42", 42, {}), firedLine("57b", 57, {})},
         {{1, {"42"}}, {2, {"57a", "57b"}}}},
        {"a fired line without batch id counts as id 0",
         {firedLine("batch5", 5, {}), firedLine("bare", std::nullopt, std::nullopt)},
         {{1, {"bare"}}, {2, {"batch5"}}}},
        {"no fired line", {line("draft", 1)}, {}},
    };
    for (const Case& c : cases) {
        CartState state;
        state.items = c.items;
        // Reduces each round to its line ids, kept in the order returned, so the order within a
        // round is checked as well.
        Rounds rounds;
        for (const auto& [round, lines] : state.firedRoundsGrouped()) {
            for (const CartItem& item : lines) {
                rounds[round].append(item.lineId);
            }
        }
        EXPECT_EQ(rounds, c.expected) << c.name;
    }
}
