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
class OrdersNotifier;
struct OrderVoidPayload;

struct VoidOrderState {
    QString reasonCode = QStringLiteral("walkout");
    QString notes;
    bool isRestocked = true;
    bool isBusy = false;

    bool operator==(const VoidOrderState&) const = default;
};

// The void of a whole order: a reason, notes and a restock choice, then a
// manager's PIN and the hub's void call. A failed void keeps every choice, and
// a new try asks for a new PIN.
class VoidOrderController : public OrderChangeController<VoidOrderState> {
public:
    using MakeAuthoriser = std::function<std::unique_ptr<ManagerAuthoriser>()>;

    static const QList<ReasonChoice>& reasons();

    // `orders` must outlive the controller's commands.
    VoidOrderController(OrderDetail order, OrdersNotifier& orders, MakeAuthoriser makeAuthoriser,
                        QObject* parent = nullptr);

    const OrderDetail& order() const { return _order; }
    QString title() const; // "Void Order <number>"

    void setRestocked(bool isRestocked);

    // Asks a manager, then voids. None when nothing was asked or sent (busy,
    // no PIN) or the controller went away meanwhile.
    QCoro::Task<std::optional<OrderChangeOutcome>> confirmVoid();

    OrderVoidPayload payload(const QString& pin) const;

private:
    OrderDetail _order;
    OrdersNotifier& _orders;
    MakeAuthoriser _makeAuthoriser;
};
