#pragma once

#include "core/models/applied_coupon.h"
#include "core/models/applied_manual_discount.h"
#include "core/models/cart_state.h"
#include "core/models/fire_batch_result.h"
#include "core/models/order_keys.h"
#include "core/models/selected_option.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AuthNotifier;
class Clock;
class OrderRepository;
class PosSettingsNotifier;
struct MenuItem;
struct OrderDetail;

// Microseconds since the epoch, the time new line ids are made of.
using MicrosecondClock = std::function<qint64()>;

// The ticket the cashier rings up, and one park slot for a held ticket.
// Every operation replaces the whole CartState in one step; the money is
// derived by CartState itself.
class CartNotifier : public Notifier<CartState> {
    Q_OBJECT

public:
    // `clock` (the keys of new orders) must outlive the notifier;
    // `microseconds` makes line ids.
    CartNotifier(const Clock& clock, MicrosecondClock microseconds, QObject* parent = nullptr);

    // The held ticket, or none; changed only through parkTicket and
    // recallParkedTicket, and parkedTicketChanged() tells when.
    const std::optional<CartState>& parkedTicket() const;

    // Applies the sign-in state's tax configuration, then every new one it
    // publishes (a new map object, even with equal content), also in the
    // middle of a ticket; a sign-in change keeping the map changes nothing.
    // `auth` must outlive the subscription or end it by dying.
    void followSignIn(const AuthNotifier& auth);
    // Applies the settings' default order type, then every change of it
    // while the ticket has no lines. `settings` as `auth` above.
    void followSettings(const PosSettingsNotifier& settings);

    // Raises the first unsent line with the same selection, else appends a
    // line. A quantity below 1 does nothing.
    void addItem(const MenuItem& item, QList<SelectedOption> options = {},
                 std::optional<QString> instructions = std::nullopt, qint64 quantity = 1);
    // An open-price line that never merges; a quantity below 1 or a
    // negative price does nothing, a blank name reads "Custom Item".
    void addCustomItem(std::optional<QString> comment, QString name, qint64 quantity, double price);
    // False, and nothing changes, for an unknown or fired line. Below 1
    // removes the line.
    bool updateQuantity(const QString& lineId, qint64 quantity);
    bool removeItem(const QString& lineId);
    // A new ticket: no lines, table, customer, discounts or order link; the
    // tax rate back to the cash rate. Order type and park slot stay.
    void clearCart();
    // The ticket and the held one both gone: their lines, customer and order
    // links are records of a restaurant whose local data was set aside.
    void discardTickets();
    // Clears the ticket, and empties the park slot, where either continues
    // one of `orders` (voided, or written off by a waste close): such a
    // ticket can only be settled or fired into an order that no longer
    // stands. With `notice`, the register is told once it is in view. True
    // when a ticket was cleared.
    bool clearTicketsOf(const QList<OrderKeys>& orders, std::optional<QString> notice = std::nullopt);
    // The notice the last clearing left for the register, handed out once.
    std::optional<QString> takeNotice();
    // Drops every unsent line; the rest of the ticket stays.
    void clearDrafts();
    void parkTicket();
    // The ticket on screen is replaced, not parked.
    bool recallParkedTicket();

    void setOrderType(const QString& orderType);
    void setTableNumber(std::optional<QString> tableNumber);
    void attachCustomer(Json customer);
    void detachCustomer();
    void applyCoupon(std::optional<AppliedCoupon> coupon);
    void applyManualDiscount(std::optional<AppliedManualDiscount> discount);

    // The bootstrap's "tax" map: all seven fields and the cash rate, or,
    // when a value is of another kind, nothing (logged, never thrown).
    void setTaxFromBootstrap(const Json& tax);
    // The card rate for "card" (any case), the cash rate otherwise; 0
    // without tax.
    void setPaymentMethodTax(const QString& method);
    // House credit: no tax.
    void setTaxConfig();

    bool isCartEmpty() const;
    // Changes each time another ticket takes the screen: a clear, a load from
    // an order, a recall from the park slot (even of the same order). Lines
    // added, changed or fired keep it, so work begun on one ticket can tell
    // whether that ticket is still the one on screen.
    quint64 ticketGeneration() const;
    // Replaces the ticket with an existing order, which the ticket then
    // continues.
    void loadFromOrderDetail(const OrderDetail& detail);

    // Sends the unsent lines as the order's next kitchen round; the first
    // round of a new ticket creates the order. The ticket changes only once
    // the repository answered, and then only the lines that went are marked:
    // lines added meanwhile stay unsent. An answer for a ticket parked
    // meanwhile goes to the park slot. On failure nothing changes.
    QCoro::Task<FireBatchResult> fireDraftsToKitchen(std::optional<qint64> staffId, OrderRepository& orders,
                                                     std::optional<qint64> shiftId);

signals:
    void parkedTicketChanged();
    // A clearing left a notice for the register (takeNotice).
    void noticeLeft();

private:
    void _onSignInChanged(const AuthNotifier& auth);
    void _onSettingsChanged(const PosSettingsNotifier& settings);
    QCoro::Task<FireBatchResult> _fireLaterRound(CartState ticket, OrderRepository& orders);
    QCoro::Task<FireBatchResult> _fireFirstRound(CartState ticket, std::optional<qint64> staffId,
                                                 OrderRepository& orders, std::optional<qint64> shiftId);
    // Lays a round's answer on the ticket it was fired from, wherever that
    // ticket is now; a ticket cleared or replaced meanwhile is gone.
    void _applyRound(quint64 ticketId, const QList<CartItem>& fired, const QList<CartItem>& sentFrom,
                     const CartStateChanges& orderLink);
    // The lines of `current` that were not in the round sent from
    // `sentFrom`, and the units added to a line after it left.
    QList<CartItem> _linesAddedSince(const QList<CartItem>& sentFrom, const QList<CartItem>& current);
    QString _newLineId(const QString& prefix);
    void _setItems(QList<CartItem> items);
    void _startNewTicket(CartState next);
    void _setParked(std::optional<CartState> parked, quint64 parkedTicketId);

    const Clock& _clock;
    MicrosecondClock _microseconds;
    qint64 _lastLineMicroseconds = 0;
    std::optional<CartState> _parkedTicket;
    std::optional<QString> _notice;
    // Which ticket is on screen and which is parked, so a kitchen round's
    // answer finds the ticket it was fired from.
    quint64 _ticketId = 0;
    quint64 _parkedTicketId = 0;
    quint64 _lastTicketId = 0;
    quint64 _ticketGeneration = 0;
    // What the followed holders published last; told apart by identity for
    // the tax map, by value for the order type.
    std::shared_ptr<const Json> _followedTaxConfig;
    std::optional<QString> _followedDefaultOrderType;
};

// The one ticket of the application, for the whole life of the container:
// it follows the sign-in state and the settings without being rebuilt with
// them.
extern const Provider<CartNotifier> cartProvider;
