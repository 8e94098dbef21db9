#pragma once

#include <QString>

#include <optional>

// How this terminal names an order: the back end's id once it has one, and
// its client key.
struct OrderKeys {
    std::optional<qint64> serverOrderId; // none, or below 1, until the back end numbers it
    QString clientUuid;                  // empty when the order has none

    bool operator==(const OrderKeys&) const = default;
};
