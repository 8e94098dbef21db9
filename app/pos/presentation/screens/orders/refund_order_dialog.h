#pragma once

#include "pos/presentation/screens/orders/refund_order_controller.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class Clock;
class KestroAsyncButton;
class KestroCheckBox;
class KestroIconButton;
class KestroStepper;
class KestroTextButton;
class KestroTextField;
class ReasonChips;
class ThemedLabel;

// Refunds chosen units of a paid order's lines, with restock choices and a
// reason, once a manager has authorised it. The amounts shown are previews.
class RefundOrderDialog : public QWidget {
    Q_OBJECT

public:
    using MakeAuthoriserOver = std::function<std::unique_ptr<ManagerAuthoriser>(QWidget* context)>;

    // What the refund reaches besides the order: all must outlive the dialog's commands.
    struct Services {
        OrdersNotifier& orders;
        OrderRepository& repository;
        PrinterOrderDispatcher& dispatcher;
        const PosSettingsNotifier& settings;
        const Clock& clock;
        MakeAuthoriserOver makeAuthoriser;
    };

    RefundOrderDialog(OrderDetail order, Services services, QWidget* parent = nullptr);

    // True only when the refund went through.
    static QCoro::Task<bool> show(QWidget* context, OrderDetail order, Services services);

    RefundOrderController& controller() { return *_controller; }

private:
    struct LineControls {
        ThemedLabel* left;
        KestroCheckBox* restock;
        KestroStepper* quantity;
    };

    QWidget* _buildLine(int index);
    QWidget* _buildFooter();
    void _render(const RefundOrderState& state);
    QCoro::Task<> _confirm();

    RefundOrderController* _controller;
    const Clock& _clock;
    KestroIconButton* _close;
    QList<LineControls> _lines;
    ReasonChips* _reasons = nullptr;
    KestroTextField* _notes = nullptr;
    ThemedLabel* _caption = nullptr;
    ThemedLabel* _total = nullptr;
    KestroTextButton* _cancel = nullptr;
    KestroAsyncButton* _confirmButton = nullptr;
};
