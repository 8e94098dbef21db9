#pragma once

#include "pos/providers/orders_notifier.h"

#include <QList>
#include <QString>

#include <optional>

// One chip of the orders hub's filter bar.
struct FilterChip {
    QString key; // the scope, status or order type it stands for; "" for "All Types"
    QString label;
    bool isSelected = false;

    bool operator==(const FilterChip&) const = default;
};

// The filter bar's chips and sort text, read from the hub's state. The status
// counts come from the scope's unfiltered lists, so filtering never changes them.
namespace orders_filter_presentation {

QList<FilterChip> scopeChips(const OrdersState& state);
QList<FilterChip> statusChips(const OrdersState& state);
QList<FilterChip> typeChips(const OrdersState& state);
QString sortText(const QString& sortBy);
// The order type filter after tapping the chip `key`: the selected chip clears it.
std::optional<QString> typeFilterAfterTap(const OrdersState& state, const QString& key);
// "<n> Unpaid Tabs" (wide) or "<n> Unpaid" (narrow); none while nothing is unpaid.
std::optional<QString> unpaidBadge(const OrdersState& state, bool isWide);

} // namespace orders_filter_presentation
