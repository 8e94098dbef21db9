/*
 * Turns a cart, the settings and the park flag into the finished texts, icons and choices of the
 * ticket side, without changing any of them. viewFor is the entry point and fills one
 * CartTicketView, leaving the order types, sections, clear control and fire label to the helpers
 * above it. Most of those helpers branch on whether lines have already been fired to the kitchen.
 * Optional fields left empty mean that the element has nothing to show.
 */
#include "pos/presentation/screens/register/cart_ticket_view.h"

#include "core/models/cart_state.h"
#include "core/models/pos_settings_model.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/json_read.h"

namespace {

// Counter and dine-in are always offered, while takeaway and delivery depend on the settings. A
// "delivery" ticket with delivery switched off therefore yields a list with nothing selected, and
// the cart's own type is left alone.
QList<OrderTypeChoice> orderTypesFor(const QString& current, const PosSettingsModel& settings)
{
    QList<OrderTypeChoice> choices{
        {QStringLiteral("counter"), QStringLiteral("Counter"), QStringLiteral("point_of_sale")},
        {QStringLiteral("dinein"), QStringLiteral("Dine-In"), QStringLiteral("restaurant")},
    };
    if (settings.hasCollection) {
        choices.append({QStringLiteral("pickup"), QStringLiteral("Takeaway"), QStringLiteral("takeout_dining")});
    }
    if (settings.hasDelivery) {
        choices.append({QStringLiteral("delivery"), QStringLiteral("Delivery"), QStringLiteral("delivery_dining")});
    }
    // A type none of the choices shows stays the ticket's, with none selected.
    for (OrderTypeChoice& choice : choices) {
        choice.isSelected = choice.key == current;
    }
    return choices;
}

// The empty round marks these lines as unsent; sectionsFor uses this for drafts both with and
// without fired rounds beside them.
QList<CartLineView> unsentViews(const QList<CartItem>& lines)
{
    QList<CartLineView> views;
    for (const CartItem& line : lines) {
        views.append({line, std::nullopt});
    }
    return views;
}

// Fired rounds come first, in the order firedRoundsGrouped gives them, and the drafts last. A cart
// with rounds 1 and 2 plus one unsent line gives three sections; a cart with nothing fired gives a
// single section without header, or none when it is empty.
QList<CartLineSection> sectionsFor(const CartState& cart)
{
    if (!cart.hasFiredItems()) {
        if (cart.items.isEmpty()) {
            return {};
        }
        return {CartLineSection{{}, {}, KestroBadgeVariant::neutral, unsentViews(cart.items)}};
    }
    QList<CartLineSection> sections;
    for (const auto& [round, lines] : cart.firedRoundsGrouped()) {
        // Round 2 with three lines reads "ROUND 2 · SENT TO KITCHEN" and "3 FIRED". The badge
        // counts list entries, not their quantities.
        CartLineSection section{QStringLiteral("ROUND %1 · SENT TO KITCHEN").arg(round),
                                QStringLiteral("%1 FIRED").arg(lines.size()),
                                KestroBadgeVariant::success,
                                {}};
        for (const CartItem& line : lines) {
            section.lines.append({line, round});
        }
        sections.append(section);
    }
    const QList<CartItem> unsent = cart.unsentItems();
    // Without this check a fully fired ticket would end in a draft header reading "0 UNSENT".
    if (!unsent.isEmpty()) {
        sections.append({QStringLiteral("NEW ITEMS · DRAFT"), QStringLiteral("%1 UNSENT").arg(unsent.size()),
                         KestroBadgeVariant::warning, unsentViews(unsent)});
    }
    return sections;
}

// The tooltip and the action are set together so that the button does what it says. The mixed case
// must be tested first: the second test is also true for it and would choose detaching while
// drafts remain.
void setClearControl(CartTicketView& view, const CartState& cart)
{
    if (cart.hasFiredItems() && cart.hasUnsentItems()) {
        view.clearTooltip = QStringLiteral("Clear Unsent Drafts");
        view.clearAction = ClearAction::clearDrafts;
    } else if (cart.hasFiredItems()) {
        view.clearTooltip = QStringLiteral("Detach Active Ticket");
        view.clearAction = ClearAction::detach;
    } else {
        view.clearTooltip = QStringLiteral("Clear Ticket");
        view.clearAction = ClearAction::clearTicket;
    }
}

// An empty result means there is no fire button to label. With three unsent the text is "Fire
// Round (3)" on a recalled order and "Fire (3)" otherwise.
std::optional<QString> fireLabelFor(const CartState& cart)
{
    if (!cart.canFireDrafts()) {
        return std::nullopt;
    }
    const QString count = QString::number(cart.unsentCount());
    return cart.isRecalledOrder ? QStringLiteral("Fire Round (%1)").arg(count) : QStringLiteral("Fire (%1)").arg(count);
}

} // namespace

namespace CartTicketViewModel {

QString customerNameOf(const CartState& cart)
{
    // The customer is loose JSON, so anything but an object gets the generic name before a key is
    // read.
    if (!cart.customer || !cart.customer->is_object()) {
        return QStringLiteral("Customer");
    }
    for (const char* key : {"name", "first_name"}) {
        // Trimming makes a name of blanks count as missing, so the search moves on to
        // "first_name".
        const QString name = JsonRead::readTextForm(*cart.customer, key).trimmed();
        if (!name.isEmpty()) {
            return name;
        }
    }
    return QStringLiteral("Customer");
}

CartTicketView viewFor(const CartState& cart, const PosSettingsModel& settings, bool hasParkedTicket)
{
    CartTicketView view;
    view.orderTypes = orderTypesFor(cart.orderType, settings);
    view.hasLines = cart.isNotEmpty();
    view.itemsBadgeText = QStringLiteral("%1 ITEMS").arg(cart.totalItemsCount());
    // For the other order types the chip text stays empty, yet the table number below is copied
    // whatever the type.
    if (cart.orderType == QStringLiteral("dinein")) {
        view.tableChipText =
            cart.tableNumber ? QStringLiteral("Table ") + *cart.tableNumber : QStringLiteral("+ Table");
    }
    view.tableNumber = cart.tableNumber;
    view.activeOrderId = cart.activeOrderId;
    view.hasCustomer = cart.customer.has_value();
    view.customerChipText = view.hasCustomer ? customerNameOf(cart) : QStringLiteral("+ Customer");
    view.sections = sectionsFor(cart);
    const CartTotals totals = cart.totals();
    // With no discount the label stays empty and the amount text blank; the label is what tells
    // the two cases apart.
    if (totals.totalDiscounts > 0) {
        view.discountsLabel =
            QStringLiteral("Discounts ") + (cart.coupon ? QStringLiteral("(%1)").arg(cart.coupon->code) : QString());
        view.discountsAmountText = QStringLiteral("- ") + CurrencyFormatter::format(totals.totalDiscounts);
    }
    view.subtotalText = CurrencyFormatter::format(totals.subtotal);
    view.hasParkedTicket = hasParkedTicket;
    view.parkTooltip = hasParkedTicket ? QStringLiteral("Recall Parked Ticket") : QStringLiteral("Hold / Park Ticket");
    view.parkIcon = hasParkedTicket ? QStringLiteral("play_arrow") : QStringLiteral("pause");
    setClearControl(view, cart);
    view.fireLabel = fireLabelFor(cart);
    // Follows hasLines, so it must come after that field is set.
    view.settleLabel = view.hasLines ? QStringLiteral("Settle") : QStringLiteral("Empty Ticket");
    return view;
}

} // namespace CartTicketViewModel
