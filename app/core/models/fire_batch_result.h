#pragma once

#include "core/models/cart_item.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// The outcome of one kitchen round: the back end's reply to a fire call, or a
// round made on the terminal.
struct FireBatchResult {
    qint64 batchId = 1;                // back-end id of the round
    std::optional<qint64> batchNumber; // the round's number within the order
    std::optional<qint64> orderId;
    std::optional<QString> orderNumber;
    QList<CartItem> items; // the whole order's lines as returned

    // The round is read from "data" when the reply has it (then it must be a
    // map); round number and order id fall back to the reply's top level.
    static FireBatchResult fromJson(const Json& reply);

    // The order number when present (even empty), else "#<order id>", else "OFFLINE".
    QString effectiveOrderNumber() const;
    // Lines of this round, or all lines when none carries this round's id.
    qint64 itemsCount() const;

    bool operator==(const FireBatchResult&) const = default;
};
