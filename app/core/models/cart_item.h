#pragma once

#include "core/models/selected_option.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// The fields CartItem::copyWith may replace; an empty one keeps the line's value.
struct CartItemChanges {
    std::optional<qint64> quantity = std::nullopt;
    std::optional<bool> isFired = std::nullopt;
    std::optional<qint64> orderBatchId = std::nullopt;
    std::optional<qint64> batchNumber = std::nullopt;
};

// One line of the ticket. A line is fired once it was sent to the kitchen
// (isFired, or it carries the kitchen round's batch id); otherwise unsent.
struct CartItem {
    QString lineId;    // made by whoever creates the line
    qint64 menuId = 0; // 0 for a custom line
    QString name;
    double price = 0; // base unit price, without options
    qint64 quantity = 1;
    QList<SelectedOption> selectedOptions; // in the order chosen
    std::optional<QString> comment;        // instructions for the kitchen
    bool isFired = false;
    std::optional<qint64> orderBatchId; // back-end id of the kitchen round
    std::optional<qint64> batchNumber;  // that round's number within its order
    bool isCustom = false;              // open-price line, no catalogue item

    // Reads the form toJson writes; its "price" includes the options, so the
    // base price is that less the options.
    static CartItem fromJson(const Json& json);
    // The line of an order request or a kitchen round; "price" is unitPrice.
    Json toJson() const;

    CartItem copyWith(const CartItemChanges& changes) const;

    bool isSentToKitchen() const;
    // Base price plus every option's price × quantity, rounded to the cent.
    double unitPrice() const;
    // unitPrice × quantity, rounded to the cent.
    double totalPrice() const;

    // Whether a new selection is this same line: not custom, the same menu id,
    // the same trimmed instructions (absent reads as empty), and the same
    // options counted as a multiset of (value id, quantity).
    bool matchesCustomization(qint64 otherMenuId, const QList<SelectedOption>& options,
                              const std::optional<QString>& instructions) const;

    bool operator==(const CartItem&) const = default;
};
