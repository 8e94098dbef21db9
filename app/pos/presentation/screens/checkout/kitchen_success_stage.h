#pragma once

#include "pos/presentation/screens/checkout/kitchen_success_controller.h"

#include <QWidget>

#include <memory>

class KestroAsyncButton;
class ThemedLabel;

// The fired round: its order, round, table and items, and the way back to a
// new ticket; the round's tokens can be printed again.
class KitchenSuccessStage : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of `controller`; `clock` times the notices.
    KitchenSuccessStage(std::unique_ptr<KitchenSuccessController> controller, const Clock& clock,
                        QWidget* parent = nullptr);
    ~KitchenSuccessStage() override;

    KitchenSuccessController& controller() { return *_controller; }

private:
    QCoro::Task<> _printTokens();
    void _render();

    std::unique_ptr<KitchenSuccessController> _controller;
    const Clock& _clock;
    ThemedLabel* _countdownLine = nullptr;
    KestroAsyncButton* _print = nullptr;
    KestroAsyncButton* _startNewOrder = nullptr;
};
