#pragma once

#include "core/models/checkout_result.h"
#include "core/models/fire_batch_result.h"
#include "core/state/notifier.h"
#include "pos/presentation/screens/register/cart_ticket_view.h"
#include "pos/presentation/screens/root/screen_entries.h"
#include "pos/services/printer/dispatch/print_job.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class CartNotifier;
class OrderRepository;
class PosSettingsNotifier;
class PrintDispatchResult;
class ShiftNotifier;

enum class CartPanelStage { ticket, checkout, success, kitchenSuccess };

struct CartPanelState {
    CartPanelStage stage = CartPanelStage::ticket;
    std::optional<CheckoutResult> checkoutResult;
    std::optional<FireBatchResult> lastRound;
    qint64 roundNumber = 0;
    qint64 roundItemCount = 0;
    std::optional<QString> roundTableNumber;
    QString roundOrderType;  // the ticket's when the round was fired
    quint64 roundTicket = 0; // the cart's ticket generation the round was fired from
    CartTicketView ticket;
    std::optional<int> autoClearDelaySeconds;

    bool operator==(const CartPanelState&) const = default;
};

// What a tap on the clear button did.
struct ClearOutcome {
    bool needsDetachConfirmation = false;
    std::optional<QString> notice;
};

// The ticket side of the register without a window: the ticket view, the
// stage machine of the stages it hosts, park, clear, detach and Fire.
class CartPanelController : public Notifier<CartPanelState> {
    Q_OBJECT

public:
    // What the panel reads only while it acts.
    struct Sources {
        CartNotifier& cart;
        PosSettingsNotifier& settings;
        ShiftNotifier& shift;
        OrderRepository& orders;
        // The selected staff member's id, if any.
        std::function<std::optional<qint64>()> staffId;
        // Prints a kitchen round's dockets; with a context, failures open the
        // printer failure dialog over it.
        std::function<QCoro::Task<PrintDispatchResult>(KitchenFirePrintJob job, PrintContext context)> printKitchen;
        // Starts a reload of one order in the orders hub; its failure is not ours.
        std::function<void(qint64 orderId)> refreshOrder;
        // No shift is open to fire a round in: the register leaves for the PIN pad.
        std::function<void()> leaveForPinPad;
    };

    // Every source must outlive the controller. `onOrderCompleted` runs when
    // the panel goes back to a new ticket after a sale or a round.
    CartPanelController(Sources sources, std::function<void()> onOrderCompleted, QObject* parent = nullptr);

    void settle();
    void checkoutBack();
    // Keeps the result, shows the success stage, then empties the ticket.
    void checkoutComplete(const CheckoutResult& result);
    void newOrderAfterSale();
    // Leaves the kitchen stage. Empties the ticket, and runs `onOrderCompleted`,
    // only while the ticket is still the one the round was fired from: one
    // recalled or loaded meanwhile is the cashier's next work and stays in view.
    void newOrderAfterRound();

    void setOrderType(const QString& orderType);
    // Blank text removes the table.
    void saveTable(const QString& text);
    void clearTable();
    void detachCustomer();
    void changeQuantity(const QString& lineId, qint64 quantity);

    std::optional<QString> park();
    ClearOutcome clear();
    // The detach dialog's confirmation.
    QString detach();

    // Sends the drafts as a kitchen round. Gives the danger notice's text on
    // failure, nothing on success (the kitchen stage shows then) and nothing
    // when the till is closed (the ticket stays; the register leaves). The
    // round's automatic docket logs its failure.
    QCoro::Task<std::optional<QString>> fire();

    // What the kitchen stage shows of the last round.
    KitchenRoundOutcome kitchenRound() const;
    // Prints the last round's dockets again; failures open the printer
    // failure dialog over `context`.
    QCoro::Task<PrintDispatchResult> reprint(QPointer<QObject> context);

private:
    void _refresh();
    void _setPanel(CartPanelState next);
    void _keepRound(const FireBatchResult& result, std::optional<QString> tableNumber, QString orderType,
                    quint64 ticket);
    void _startOrderRefresh(const FireBatchResult& result, std::optional<qint64> ticketOrderId);
    std::optional<qint64> _shiftIdForFire() const;

    Sources _sources;
    std::function<void()> _onOrderCompleted;
};

namespace CartPanelText {
inline const QString parked = QStringLiteral("Ticket held in parked memory.");
inline const QString recalled = QStringLiteral("Parked ticket recalled.");
inline const QString draftsCleared = QStringLiteral("Draft items cleared. Fired kitchen items preserved.");
inline const QString detached = QStringLiteral("Ticket detached from register. Order preserved in Orders Hub.");
inline const QString fireFailedPrefix = QStringLiteral("Kitchen firing failed: ");
} // namespace CartPanelText
