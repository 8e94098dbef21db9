#pragma once

#include "core/models/order_detail.h"
#include "pos/presentation/screens/orders/order_change_controller.h"
#include "pos/presentation/screens/orders/order_change_outcome.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class ManagerAuthoriser;
class OrderRepository;
class OrdersNotifier;
class PosSettingsNotifier;
class PrinterOrderDispatcher;
struct OrderRefundPayload;

struct RefundOrderState {
    QList<qint64> chosenQuantities; // per line of the order, by position
    QList<bool> restock;            // per line; kept while a line is back at 0
    QString reasonCode = QStringLiteral("customer_complaint");
    QString notes;
    bool isBusy = false;

    bool operator==(const RefundOrderState&) const = default;
};

// Amounts the dialog shows while units are chosen, shown with two decimals.
struct RefundPreview {
    qint64 itemCount = 0;
    double subtotal = 0; // the chosen units' line value
    double discount = 0; // their share of the order's discount
    double tax = 0;
    double total = 0; // what the refund gives back, never more than what is left to refund

    bool operator==(const RefundPreview&) const = default;
};

// The refund of some units of a paid order: the units chosen per line, restock
// choices, a reason, then a manager's PIN and the hub's refund call. The order
// itself never changes here; the amounts are previews, the payload carries
// quantities and unit prices.
class RefundOrderController : public OrderChangeController<RefundOrderState> {
public:
    using MakeAuthoriser = std::function<std::unique_ptr<ManagerAuthoriser>()>;

    static const QList<ReasonChoice>& reasons();

    // Every reference must outlive the controller's commands.
    RefundOrderController(OrderDetail order, OrdersNotifier& orders, OrderRepository& repository,
                          PrinterOrderDispatcher& dispatcher, const PosSettingsNotifier& settings,
                          MakeAuthoriser makeAuthoriser, QObject* parent = nullptr);

    const OrderDetail& order() const { return _order; }
    qint64 unitsLeft(int line) const;
    bool canDecrease(int line) const;
    bool canIncrease(int line) const;
    bool canConfirm() const;
    RefundPreview preview() const;
    // "Items: <subtotal>", then, for an order with a discount, " − Discount:
    // <discount>" and, when the order was taxed, " + Tax: <tax>"; without a
    // discount " + Tax: <tax>" where it is above 0. "Total Refund Amount" when
    // no unit is chosen, or without a discount nor tax.
    QString caption() const;

    void decrease(int line);
    void increase(int line);
    void toggleRestock(int line);

    // Asks a manager, then refunds. None when nothing was asked or sent
    // (busy, nothing chosen, no PIN) or the controller went away meanwhile.
    QCoro::Task<std::optional<OrderChangeOutcome>> confirmRefund();

    // The refund as it would be sent with `pin`.
    OrderRefundPayload payload(const QString& pin) const;

private:
    // Whether the order's discount takes a share off the refunded units.
    bool _isDiscounted() const;
    void _changeLine(int line, qint64 delta);

    OrderDetail _order;
    OrdersNotifier& _orders;
    OrderRepository& _repository;
    PrinterOrderDispatcher& _dispatcher;
    const PosSettingsNotifier& _settings;
    MakeAuthoriser _makeAuthoriser;
};
