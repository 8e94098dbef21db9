/*
 * Turns an OrdersState into the chips, sort text and badge text that the orders page shows. Each
 * function computes its result afresh from the state it is given and keeps nothing between calls.
 * The chip keys tie the parts together: the page stores its buttons under them and hands a tapped
 * type key back to typeFilterAfterTap.
 */
#include "pos/presentation/screens/orders/orders_filter_presentation.h"

#include <algorithm>

namespace orders_filter_presentation {

namespace {

// These strings must equal the keys in scopeChips, which finds the selected chip by comparing
// them.
QString scopeKey(OrdersShiftScope scope)
{
    return scope == OrdersShiftScope::allToday ? QStringLiteral("allToday") : QStringLiteral("currentShift");
}

// Folds "no filter" and the filter "all" into the empty key, which is the key of the "All Types"
// chip, so either state highlights that chip.
QString selectedType(const OrdersState& state)
{
    return state.orderTypeFilter && *state.orderTypeFilter != QStringLiteral("all") ? *state.orderTypeFilter
                                                                                    : QString();
}

} // namespace

QList<FilterChip> scopeChips(const OrdersState& state)
{
    const QString selected = scopeKey(state.shiftScope);
    return {
        {QStringLiteral("currentShift"), QStringLiteral("Current Shift"), selected == QStringLiteral("currentShift")},
        {QStringLiteral("allToday"), QStringLiteral("All Today"), selected == QStringLiteral("allToday")}};
}

QList<FilterChip> statusChips(const OrdersState& state)
{
    // Voided orders have no list of their own in this count, so they are picked out of allOrders:
    // with 12 orders of which 2 are voided, the chips read "All Orders (12)" and "Voided (2)".
    const auto voided = std::count_if(state.allOrders.cbegin(), state.allOrders.cend(),
                                      [](const OrderSummary& order) { return order.isVoided(); });
    const QString& selected = state.statusFilter;
    return {
        {QStringLiteral("all"), QStringLiteral("All Orders (%1)").arg(state.allOrders.size()),
         selected == QStringLiteral("all")},
        {QStringLiteral("unpaid"), QStringLiteral("Unpaid Tabs (%1)").arg(state.unpaidOrders.size()),
         selected == QStringLiteral("unpaid")},
        {QStringLiteral("paid"), QStringLiteral("Paid (%1)").arg(state.recentPaidOrders.size()),
         selected == QStringLiteral("paid")},
        {QStringLiteral("voided"), QStringLiteral("Voided (%1)").arg(voided), selected == QStringLiteral("voided")}};
}

QList<FilterChip> typeChips(const OrdersState& state)
{
    const QString selected = selectedType(state);
    // "All Types" must stay first, because the page reads the first chip to learn whether a type
    // filter is set.
    QList<FilterChip> chips{{QString(), QStringLiteral("All Types"), false},
                            {QStringLiteral("dinein"), QStringLiteral("Dine-In"), false},
                            {QStringLiteral("collection"), QStringLiteral("Takeaway"), false},
                            {QStringLiteral("delivery"), QStringLiteral("Delivery"), false}};
    for (FilterChip& chip : chips) {
        chip.isSelected = chip.key == selected;
    }
    return chips;
}

QString sortText(const QString& sortBy)
{
    // Any value other than "oldest" reads as "Newest", so an unknown sort key still gets a label.
    return sortBy == QStringLiteral("oldest") ? QStringLiteral("Oldest First") : QStringLiteral("Newest");
}

std::optional<QString> typeFilterAfterTap(const OrdersState& state, const QString& key)
{
    // With "delivery" selected, tapping "delivery" or "All Types" gives no filter, while tapping
    // "dinein" gives "dinein".
    if (key.isEmpty() || key == selectedType(state)) {
        return std::nullopt;
    }
    return key;
}

std::optional<QString> unpaidBadge(const OrdersState& state, bool isWide)
{
    if (state.unpaidOrders.isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("%1 %2")
        .arg(state.unpaidOrders.size())
        .arg(isWide ? QStringLiteral("Unpaid Tabs") : QStringLiteral("Unpaid"));
}

} // namespace orders_filter_presentation
