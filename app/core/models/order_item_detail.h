#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// One modifier on a stored order line.
struct OrderItemOptionDetail {
    qint64 optionValueId = 0;
    qint64 qty = 1;
    QString name;
    double price = 0; // one unit

    static OrderItemOptionDetail fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const OrderItemOptionDetail&) const = default;
};

// One line of a stored order, from the back end or from a local row.
struct OrderItemDetail {
    std::optional<Json> id; // as received; the catalogue item id for lines of this terminal
    qint64 orderMenuId = 0; // the back end's line id, 0 when none is known
    // The ticket's own id for the line, where the record keeps it: a later
    // round is told apart from the lines already fired by it.
    std::optional<QString> lineId;
    QString name;
    QString baseName;
    double price = 0; // unit price
    qint64 quantity = 1;
    qint64 refundedQty = 0;
    bool isCustom = false;
    QList<OrderItemOptionDetail> selectedOptions;
    std::optional<qint64> orderBatchId; // back-end id of the kitchen round
    std::optional<qint64> batchNumber;  // that round's number within the order
    std::optional<QString> comment;

    // A line marked "is_fired" without batch fields belongs to round 1.
    static OrderItemDetail fromJson(const Json& json);
    // No fired flag is written: the batch fields carry it.
    Json toJson() const;

    bool operator==(const OrderItemDetail&) const = default;
};
