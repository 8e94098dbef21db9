#pragma once

#include "core/models/cart_item.h"
#include "core/theme/kestro_badge_variant.h"

#include <QList>
#include <QString>

#include <optional>

struct CartState;
struct PosSettingsModel;

struct OrderTypeChoice {
    QString key;
    QString label;
    QString icon;
    bool isSelected = false;

    bool operator==(const OrderTypeChoice&) const = default;
};

// One ticket line as its tile shows it.
struct CartLineView {
    CartItem line;
    // The round the ticket lists a fired line under; none for an unsent line.
    std::optional<qint64> round;

    bool operator==(const CartLineView&) const = default;
};

// A run of lines under an optional header: a kitchen round, or the drafts.
struct CartLineSection {
    QString header; // empty: no header
    QString badgeText;
    KestroBadgeVariant badgeVariant = KestroBadgeVariant::neutral;
    QList<CartLineView> lines;

    bool operator==(const CartLineSection&) const = default;
};

enum class ClearAction { clearTicket, clearDrafts, detach };

// The ticket view of the cart panel, derived from the ticket, the settings and
// the park slot.
struct CartTicketView {
    QList<OrderTypeChoice> orderTypes;
    QString itemsBadgeText; // "<n> ITEMS"
    bool hasLines = false;
    std::optional<QString> tableChipText; // dine-in only
    std::optional<QString> tableNumber;
    std::optional<qint64> activeOrderId;
    QString customerChipText;
    bool hasCustomer = false;
    QList<CartLineSection> sections;
    std::optional<QString> discountsLabel; // "Discounts (CODE)"
    QString discountsAmountText;
    QString subtotalText;

    QString parkTooltip;
    QString parkIcon;
    bool hasParkedTicket = false;
    QString clearTooltip;
    ClearAction clearAction = ClearAction::clearTicket;
    std::optional<QString> fireLabel; // shown only while the drafts can be fired
    QString settleLabel;

    bool operator==(const CartTicketView&) const = default;
};

namespace CartTicketViewModel {

CartTicketView viewFor(const CartState& cart, const PosSettingsModel& settings, bool hasParkedTicket);

// The attached customer's "name", else "first_name", else "Customer".
QString customerNameOf(const CartState& cart);

} // namespace CartTicketViewModel
