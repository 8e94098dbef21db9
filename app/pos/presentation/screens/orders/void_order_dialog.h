#pragma once

#include "pos/presentation/screens/orders/void_order_controller.h"

#include <QWidget>

#include <functional>
#include <memory>

class Clock;
class KestroAsyncButton;
class KestroIconButton;
class KestroSwitch;
class KestroTextArea;
class KestroTextButton;
class ReasonChips;

// Cancels a whole order with a reason, optional notes and a restock choice,
// once a manager has authorised it. Stays open with every choice kept when
// the void fails.
class VoidOrderDialog : public QWidget {
    Q_OBJECT

public:
    // The manager's approval asked over a screen (the manager authoriser entry).
    using MakeAuthoriserOver = std::function<std::unique_ptr<ManagerAuthoriser>(QWidget* context)>;

    VoidOrderDialog(OrderDetail order, OrdersNotifier& orders, MakeAuthoriserOver makeAuthoriser, const Clock& clock,
                    QWidget* parent = nullptr);

    // True only when the order was voided.
    static QCoro::Task<bool> show(QWidget* context, OrderDetail order, OrdersNotifier& orders,
                                  MakeAuthoriserOver makeAuthoriser, const Clock& clock);

    VoidOrderController& controller() { return *_controller; }

private:
    QWidget* _buildReasons();
    QWidget* _buildRestock();
    QWidget* _buildFooter();
    void _render(const VoidOrderState& state);
    QCoro::Task<> _confirm();

    VoidOrderController* _controller;
    const Clock& _clock;
    KestroIconButton* _close;
    ReasonChips* _reasons = nullptr;
    KestroTextArea* _notes = nullptr;
    KestroSwitch* _restock = nullptr;
    KestroTextButton* _cancel = nullptr;
    KestroAsyncButton* _confirmButton = nullptr;
};
