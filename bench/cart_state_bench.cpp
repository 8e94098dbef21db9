/*
 * Times the figures of one ticket in two ways: eight getters called in turn, and a single totals()
 * call. Both benchmarks build the same ticket before their loop, so its construction is not timed
 * and the two results can be compared. DoNotOptimize keeps the compiler from dropping calls whose
 * results nobody uses.
 */
#include "core/models/cart_state.h"

#include <benchmark/benchmark.h>

namespace {

// A busy dine-in ticket: 50 lines with two or three modifiers each, a
// percentage coupon, a flat manual discount and tax.
CartState fiftyLineTicket()
{
    CartState state;
    state.orderType = QStringLiteral("dinein");
    for (int i = 0; i < 50; ++i) {
        CartItem item;
        item.lineId = QStringLiteral("line-%1").arg(i);
        item.menuId = 100 + i;
        item.name = QStringLiteral("Item %1").arg(i);
        item.price = 249.99 + i;
        // Quantities cycle through 1, 2, 3, 4: twelve full rounds of 10, then 1 and 2 for the last
        // two lines, 123 units in all.
        item.quantity = 1 + i % 4;
        item.selectedOptions = {
            SelectedOption{1, QStringLiteral("Size"), QStringLiteral("Large"), 120.5, 1},
            SelectedOption{2, QStringLiteral("Extras"), QStringLiteral("Cheese"), 45.25, 2},
        };
        // Even lines get a third modifier, so 25 lines carry three and 25 carry two.
        if (i % 2 == 0) {
            item.selectedOptions.append(SelectedOption{3, QStringLiteral("Sauce"), QStringLiteral("Garlic"), 30, 1});
        }
        state.items.append(item);
    }
    state.coupon = AppliedCoupon{QStringLiteral("SAVE10"), 10, QStringLiteral("P")};
    AppliedManualDiscount discount;
    discount.discountType = QStringLiteral("fixed");
    discount.valueEntered = 150;
    state.manualDiscount = discount;
    state.taxRate = 16;
    return state;
}

// What a cart panel rebuild reads: every figure through its own getter.
void BM_CartStateTotalsThroughGetters(benchmark::State& loop)
{
    const CartState state = fiftyLineTicket();
    for (auto _ : loop) {
        benchmark::DoNotOptimize(state.subtotal());
        benchmark::DoNotOptimize(state.couponDiscountAmount());
        benchmark::DoNotOptimize(state.manualDiscountAmount());
        benchmark::DoNotOptimize(state.totalDiscounts());
        benchmark::DoNotOptimize(state.taxableAmount());
        benchmark::DoNotOptimize(state.taxAmount());
        benchmark::DoNotOptimize(state.totalPayable());
        benchmark::DoNotOptimize(state.totalItemsCount());
    }
}
BENCHMARK(BM_CartStateTotalsThroughGetters);

void BM_CartStateTotalsAtOnce(benchmark::State& loop)
{
    // Const, so no iteration can change the ticket for the next one.
    const CartState state = fiftyLineTicket();
    for (auto _ : loop) {
        benchmark::DoNotOptimize(state.totals());
    }
}
BENCHMARK(BM_CartStateTotalsAtOnce);

} // namespace
