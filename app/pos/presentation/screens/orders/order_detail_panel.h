#pragma once

#include "core/models/order_detail.h"
#include "pos/presentation/screens/orders/order_detail_panel_controller.h"
#include "pos/presentation/screens/orders/order_detail_presentation.h"
#include "pos/presentation/screens/orders/orders_hub_services.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

// One stored order in full with what can be done to it: void, refund, guest
// check, the two reprints and recall to the register. It keeps no copy of the
// order: each new input is shown at once.
class OrderDetailPanel : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onRecalled;
        std::function<void()> onClose; // may be empty
    };

    OrderDetailPanel(OrdersHubServices services, Callbacks callbacks, QWidget* parent = nullptr);

    void setInputs(std::optional<OrderDetail> order, bool isLoading);
    OrderDetailPanelController& controller() { return *_controller; }

private:
    void _rebuild();
    QWidget* _buildMessage(const QString& icon, const QString& title, const QString& line);
    QWidget* _buildOrder(const OrderDetail& order);
    QWidget* _buildHeader(const OrderDetailPresentation& detail, QWidget* parent);
    QWidget* _buildLines(const OrderDetailPresentation& detail, QWidget* parent);
    QWidget* _buildMoneyRows(const OrderDetailPresentation& detail, QWidget* parent);
    QWidget* _buildActions(const OrderDetailPresentation& detail, QWidget* parent);
    void _renderBusy();
    OrderDetailSettings _settings() const;

    QCoro::Task<> _run(OrderAction action, OrderDetail order);
    QCoro::Task<> _voidOrder(OrderDetail order);
    QCoro::Task<> _refundOrder(OrderDetail order);
    QCoro::Task<> _recall(OrderDetail order);
    QCoro::Task<> _print(OrderAction action, OrderDetail order);

    OrdersHubServices _services;
    Callbacks _callbacks;
    OrderDetailPanelController* _controller;
    QVBoxLayout* _column;
    QWidget* _content = nullptr;
    std::optional<OrderDetail> _order;
    bool _isLoading = false;
    QHash<OrderAction, QAbstractButton*> _printButtons;
};
