#pragma once

#include "core/models/order_detail.h"
#include "core/state/notifier.h"
#include "pos/services/printer/dispatch/print_job.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class CartNotifier;
class OrdersNotifier;
class PrinterOrderDispatcher;

struct OrderDetailPanelState {
    bool isPrintingGuestCheck = false;
    bool isPrintingReceipt = false;
    bool isPrintingKitchen = false;

    bool operator==(const OrderDetailPanelState&) const = default;
};

// What the cashier chose when recalling over a cart that holds items.
enum class RecallChoice { cancel, discard, park };

// The order detail panel's actions: recall into the register's cart, the two
// reprints and the guest check. Each print has a busy flag of its own, so one
// of each may run at a time; a print reports success only when it printed.
class OrderDetailPanelController : public Notifier<OrderDetailPanelState> {
public:
    // Asks what to do with the cart's items; none when dismissed.
    using AskRecallChoice = std::function<QCoro::Task<std::optional<RecallChoice>>(QString question)>;

    // All three must outlive the controller's commands.
    OrderDetailPanelController(CartNotifier& cart, OrdersNotifier& orders, PrinterOrderDispatcher& dispatcher,
                               QObject* parent = nullptr);

    // "You currently have <n> items ... recalling Order #<id>?"
    static QString recallQuestion(qint64 itemCount, qint64 orderId);

    // True once the order is in the cart (a held ticket parked or dropped first, as chosen;
    // the order itself, with no unsent lines, is loaded without asking).
    QCoro::Task<bool> recall(OrderDetail order, AskRecallChoice ask);
    // The success notice; none when nothing printed (the dispatcher shows its
    // own failure over `context`) or the print is already running.
    QCoro::Task<std::optional<QString>> reprintReceipt(OrderDetail order, QPointer<QObject> context);
    QCoro::Task<std::optional<QString>> reprintKitchen(OrderDetail order, QPointer<QObject> context);
    QCoro::Task<std::optional<QString>> printGuestCheck(OrderDetail order, QPointer<QObject> context);

private:
    using BusyFlag = bool OrderDetailPanelState::*;

    void _setBusy(BusyFlag flag, bool isBusy);
    QCoro::Task<std::optional<QString>> _reprint(BusyFlag flag, PrintOrderType type, OrderDetail order,
                                                 QPointer<QObject> context, QString successText);

    CartNotifier& _cart;
    OrdersNotifier& _orders;
    PrinterOrderDispatcher& _dispatcher;
};
