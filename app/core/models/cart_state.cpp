/*
 * Derives a ticket's figures and kitchen rounds from its lines, discounts and tax rate, and makes
 * changed copies of it; nothing here alters a state in place. Money flows one way through
 * totals(): line totals, subtotal, coupon, manual discount, taxable amount, tax, payable. The
 * single-figure getters each pick one field from that result. On the kitchen side,
 * CartItem::isSentToKitchen splits the lines into fired and unsent, and firedRoundsGrouped sorts
 * the fired ones into rounds.
 */
#include "core/models/cart_state.h"

#include "core/utils/money.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

template <typename T> void replaceIfGiven(T& field, const std::optional<T>& change)
{
    if (change) {
        field = *change;
    }
}

// For fields that may be absent. An empty change already means "keep", so removing a value needs
// the separate flag.
template <typename T> void replaceOrClear(std::optional<T>& field, const std::optional<T>& change, bool clear)
{
    if (clear) {
        field.reset();
    } else if (change) {
        field = change;
    }
}

double couponDiscountOf(const std::optional<AppliedCoupon>& coupon, double subtotal)
{
    // A subtotal of zero or less gives no discount, which also keeps the std::min below from
    // returning a negative amount.
    if (!coupon || subtotal <= 0) {
        return 0;
    }
    if (coupon->type == QLatin1String("P")) {
        // A percentage has no upper limit here; the manual discount's room absorbs it.
        return money::round2(subtotal * (coupon->value / 100));
    }
    // A flat coupon is capped at the subtotal: 15 off a ticket of 12 takes 12.
    return std::min(coupon->value, subtotal);
}

double manualDiscountOf(const std::optional<AppliedManualDiscount>& discount, double subtotal, double couponDiscount)
{
    if (!discount || subtotal <= 0) {
        return 0;
    }
    // What the coupon left to discount. A 120 percent coupon on 50 takes 60, so without the floor
    // at 0 the room would be -10 and the manual discount would turn negative.
    const double room = std::max(0.0, subtotal - couponDiscount);
    if (discount->discountType == QLatin1String("percentage")) {
        // The percentage is taken of the whole subtotal, not of what the coupon left: with a
        // subtotal of 100 and a coupon of 90, 20 percent is 20, then cut to the room of 10.
        return money::round2(std::min(subtotal * (discount->valueEntered / 100), room));
    }
    return std::min(discount->valueEntered, room);
}

// Wraps the member test as a plain function, the form linesWhere takes; isUnsent is its exact
// opposite.
bool isSent(const CartItem& item)
{
    return item.isSentToKitchen();
}

bool isUnsent(const CartItem& item)
{
    return !item.isSentToKitchen();
}

QList<CartItem> linesWhere(const QList<CartItem>& items, bool (*keep)(const CartItem&))
{
    QList<CartItem> lines;
    std::copy_if(items.cbegin(), items.cend(), std::back_inserter(lines), keep);
    return lines;
}

} // namespace

CartState CartState::copyWith(const CartStateChanges& changes) const
{
    CartState copy = *this;
    replaceIfGiven(copy.items, changes.items);
    replaceIfGiven(copy.orderType, changes.orderType);
    replaceOrClear(copy.tableNumber, changes.tableNumber, changes.clearTableNumber);
    replaceOrClear(copy.customer, changes.customer, changes.clearCustomer);
    replaceOrClear(copy.coupon, changes.coupon, changes.clearCoupon);
    replaceOrClear(copy.manualDiscount, changes.manualDiscount, changes.clearManualDiscount);
    replaceIfGiven(copy.taxRate, changes.taxRate);
    replaceIfGiven(copy.isTaxInclusive, changes.isTaxInclusive);
    replaceIfGiven(copy.isFiscalSyncEnabled, changes.isFiscalSyncEnabled);
    replaceIfGiven(copy.isTaxEnabled, changes.isTaxEnabled);
    replaceIfGiven(copy.cashTaxRate, changes.cashTaxRate);
    replaceIfGiven(copy.cardTaxRate, changes.cardTaxRate);
    replaceIfGiven(copy.posFeeAmount, changes.posFeeAmount);
    replaceIfGiven(copy.posFeeLabel, changes.posFeeLabel);
    replaceOrClear(copy.activeOrderId, changes.activeOrderId, changes.clearActiveOrderId);
    replaceOrClear(copy.offlineClientUuid, changes.offlineClientUuid, changes.clearOfflineClientUuid);
    replaceIfGiven(copy.isRecalledOrder, changes.isRecalledOrder);
    return copy;
}

bool CartState::isEmpty() const
{
    return items.isEmpty();
}

bool CartState::isNotEmpty() const
{
    return !items.isEmpty();
}

bool CartState::holdsOrder(const OrderKeys& order) const
{
    // An absent id, or one below 1, never matches, so a ticket with no back-end order cannot be
    // taken for another such order.
    const bool isSameServerOrder = activeOrderId.value_or(0) >= 1 && activeOrderId == order.serverOrderId;
    const bool isSameClientKey = !order.clientUuid.isEmpty() && offlineClientUuid == order.clientUuid;
    return isSameServerOrder || isSameClientKey;
}

// Each figure rounds exactly where the pricing rule does and nowhere else: the
// flat coupon and the flat manual discount stay as they are.
CartTotals CartState::totals() const
{
    // The order matters, as each step reads the one before. Lines of 60 and 40 give a subtotal of
    // 100; a 10 percent coupon takes 10 and a 20 percent manual discount 20, leaving 70 taxable;
    // at a taxRate of 5 the tax is 3.50 and the payable 73.50.
    CartTotals totals;
    double lineSum = 0;
    for (const CartItem& item : items) {
        lineSum += item.totalPrice();
    }
    totals.subtotal = money::round2(lineSum);
    totals.couponDiscountAmount = couponDiscountOf(coupon, totals.subtotal);
    totals.manualDiscountAmount = manualDiscountOf(manualDiscount, totals.subtotal, totals.couponDiscountAmount);
    totals.totalDiscounts = money::round2(totals.couponDiscountAmount + totals.manualDiscountAmount);
    // The floor holds the amount at 0 when a percentage coupon above 100 exceeds the subtotal.
    totals.taxableAmount = std::max(0.0, money::round2(totals.subtotal - totals.totalDiscounts));
    if (taxRate > 0 && totals.taxableAmount > 0) {
        totals.taxAmount = money::round2(totals.taxableAmount * (taxRate / 100));
    }
    if (!items.isEmpty()) {
        totals.totalPayable = money::round2(totals.taxableAmount + totals.taxAmount);
    }
    return totals;
}

// This getter and the six after it run totals() in full, walking the lines again on each call.
double CartState::subtotal() const
{
    return totals().subtotal;
}

double CartState::couponDiscountAmount() const
{
    return totals().couponDiscountAmount;
}

double CartState::manualDiscountAmount() const
{
    return totals().manualDiscountAmount;
}

double CartState::totalDiscounts() const
{
    return totals().totalDiscounts;
}

double CartState::taxableAmount() const
{
    return totals().taxableAmount;
}

double CartState::taxAmount() const
{
    return totals().taxAmount;
}

double CartState::totalPayable() const
{
    return totals().totalPayable;
}

// Adds quantities, not lines: one line of 2 and one of 3 count as 5.
qint64 CartState::totalItemsCount() const
{
    qint64 count = 0;
    for (const CartItem& item : items) {
        count += item.quantity;
    }
    return count;
}

QList<CartItem> CartState::unsentItems() const
{
    return linesWhere(items, isUnsent);
}

// Counts quantities as totalItemsCount does, so it can exceed the size of unsentItems().
qint64 CartState::unsentCount() const
{
    qint64 count = 0;
    for (const CartItem& item : items) {
        if (isUnsent(item)) {
            count += item.quantity;
        }
    }
    return count;
}

bool CartState::hasUnsentItems() const
{
    return std::any_of(items.cbegin(), items.cend(), isUnsent);
}

QList<CartItem> CartState::firedItems() const
{
    return linesWhere(items, isSent);
}

bool CartState::hasFiredItems() const
{
    return std::any_of(items.cbegin(), items.cend(), isSent);
}

bool CartState::canFireDrafts() const
{
    return hasUnsentItems() && (isRecalledOrder || orderType == QLatin1String("dinein"));
}

std::map<qint64, QList<CartItem>> CartState::firedRoundsGrouped() const
{
    const QList<CartItem> fired = firedItems();
    std::map<qint64, QList<CartItem>> rounds;
    const bool anyBatchNumber =
        std::any_of(fired.cbegin(), fired.cend(), [](const CartItem& item) { return item.batchNumber.has_value(); });
    // One numbered line switches the whole ticket to round numbers; fired lines without one then
    // join round 1, whatever their batch id.
    if (anyBatchNumber) {
        for (const CartItem& item : fired) {
            rounds[item.batchNumber.value_or(1)].append(item);
        }
        return rounds;
    }
    // Without round numbers, the rounds follow the batch ids: the smallest is
    // round 1, and a line without a batch id counts as id 0.
    std::vector<qint64> batchIds;
    for (const CartItem& item : fired) {
        batchIds.push_back(item.orderBatchId.value_or(0));
    }
    // std::unique drops only neighbouring repeats and std::lower_bound needs ascending input, so
    // the sort must come first.
    std::sort(batchIds.begin(), batchIds.end());
    batchIds.erase(std::unique(batchIds.begin(), batchIds.end()), batchIds.end());
    for (const CartItem& item : fired) {
        // The id is sure to be found, as the list was built from these same lines. Batch ids 70,
        // 42, 70 and none become 0, 42, 70, so those lines land in rounds 3, 2, 3 and 1.
        const auto position = std::lower_bound(batchIds.begin(), batchIds.end(), item.orderBatchId.value_or(0));
        rounds[(position - batchIds.begin()) + 1].append(item);
    }
    return rounds;
}
