#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct CartItem;
struct OrderItemDetail;

// One line of a kitchen ticket: no prices.
struct KitchenDocketItemPayload {
    QString name;
    qint64 quantity = 1;
    QStringList options;
    std::optional<QString> comment;

    // As a receipt line's: texts must be texts, a fractional quantity is
    // truncated toward zero.
    static KitchenDocketItemPayload fromJson(const Json& json);
    static KitchenDocketItemPayload fromOrderItemDetail(const OrderItemDetail& line);
    static KitchenDocketItemPayload fromCartItem(const CartItem& item);
};

// One kitchen ticket for one preparation station.
struct KitchenDocketPayload {
    QString stationName;
    QString orderNumber;
    QString orderType;
    std::optional<QString> tableNumber;
    qint64 roundNumber = 1; // the kitchen round of the order
    QDateTime printTime;    // local time
    QList<KitchenDocketItemPayload> items;
    bool isReprint = false;
};
