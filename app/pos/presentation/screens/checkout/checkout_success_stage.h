#pragma once

#include "pos/presentation/screens/checkout/checkout_success_controller.h"

#include <QWidget>

#include <functional>
#include <memory>

class KestroAsyncButton;
class KestroProgressBar;

// The settled sale: its number and tender, the change to hand back, the
// invoice summary, prints on demand, and "Start New Order".
class CheckoutSuccessStage : public QWidget {
    Q_OBJECT

public:
    // Makes the stage's controller over the stage itself (its prints' failures
    // open over it); `clock` times the notices.
    using MakeController = std::function<std::unique_ptr<CheckoutSuccessController>(QWidget* stage)>;

    CheckoutSuccessStage(const MakeController& makeController, const Clock& clock, QWidget* parent = nullptr);
    ~CheckoutSuccessStage() override;

    CheckoutSuccessController& controller() { return *_controller; }

private:
    QWidget* _buildHeader();
    QWidget* _buildBody();
    QWidget* _buildFooter();
    QCoro::Task<> _print(PrintOrderType type);
    void _render();

    std::unique_ptr<CheckoutSuccessController> _controller;
    const Clock& _clock;
    KestroAsyncButton* _taxInvoice = nullptr;
    KestroAsyncButton* _kitchenTicket = nullptr;
    KestroProgressBar* _progress = nullptr;
    KestroAsyncButton* _startNewOrder = nullptr;
};
