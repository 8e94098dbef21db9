#pragma once

#include "core/models/order_detail.h"
#include "pos/presentation/components/tone.h"
#include "pos/presentation/screens/orders/order_status_label.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What can be done to a shown order, in the order the buttons stand.
enum class OrderAction { voidOrder, refundItems, guestCheck, reprintReceipt, reprintKitchen, recall };

// The two location settings the panel depends on.
struct OrderDetailSettings {
    bool isTaxEnabled = false;
    bool isProvisionalBillingEnabled = false;
};

struct OrderBanner {
    QString text;
    QString icon; // icon font name
    Tone tone = Tone::danger;

    bool operator==(const OrderBanner&) const = default;
};

struct OrderMoneyRow {
    QString label;
    QString value;
    std::optional<Tone> tone; // colours label and value; none: the row's plain colour
    bool isBold = false;

    bool operator==(const OrderMoneyRow&) const = default;
};

struct OrderLinePresentation {
    QString quantityText; // "3x"
    QString name;
    QString amountText; // all units, refunded ones included
    QStringList optionTexts;
    std::optional<QString> comment;
    std::optional<QString> refundedText; // "Refunded: 1x"

    bool operator==(const OrderLinePresentation&) const = default;
};

// The order detail panel's content: a pure function of the order and the
// location settings, so the same order always reads the same.
struct OrderDetailPresentation {
    std::optional<OrderBanner> banner;
    QString title; // "Order #152"
    OrderStatusLabel status;
    std::optional<QString> tableText;
    QString totalText;
    QString createdText;
    std::optional<QString> cashierName;
    std::optional<QString> customerName; // the strip shows only for a named or reachable guest
    QString telephone;
    QList<OrderLinePresentation> lines;
    QList<OrderMoneyRow> moneyRows;
    QList<OrderAction> actions;

    bool operator==(const OrderDetailPresentation&) const = default;

    static OrderDetailPresentation of(const OrderDetail& order, const OrderDetailSettings& settings);
    static QList<OrderAction> actionsOf(const OrderDetail& order, const OrderDetailSettings& settings);
    static QList<OrderMoneyRow> moneyRowsOf(const OrderDetail& order, const OrderDetailSettings& settings);
};
