/*
 * Declares the widget that edits the manual discount: it owns its controller, watches the cart and
 * the settings, and redraws itself from all three.
 */
#pragma once

#include "pos/presentation/screens/checkout/button_row.h"
#include "pos/presentation/screens/checkout/manual_discount_panel_controller.h"

#include <QWidget>

#include <memory>

class CartNotifier;
class KestroAsyncButton;
class KestroTextField;
class PosSettingsNotifier;
class ThemedLabel;

// "Cashier / Manager Discount": a percentage or a flat amount, typed or
// chosen from the preset chips, judged against the store's tiers.
class ManualDiscountPanel : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of `controller`.
    ManualDiscountPanel(std::unique_ptr<ManualDiscountPanelController> controller, const CartNotifier& cart,
                        const PosSettingsNotifier& settings, QWidget* parent = nullptr);
    ~ManualDiscountPanel() override;

    ManualDiscountPanelController& controller() { return *_controller; }

private:
    QWidget* _buildModeSwitch();
    QWidget* _buildEntryRow();
    QWidget* _buildAppliedLine();
    void _render();

    std::unique_ptr<ManualDiscountPanelController> _controller;
    // Read only and not owned; changes to the cart go through the controller.
    const CartNotifier& _cart;
    const PosSettingsNotifier& _settings;
    // The widgets belong to their Qt parents. The constructor and its builders set these pointers
    // before the first _render() reads them.
    ThemedLabel* _cap = nullptr;
    KestroAsyncButton* _percentMode = nullptr;
    KestroAsyncButton* _flatMode = nullptr;
    KestroTextField* _value = nullptr;
    ThemedLabel* _error = nullptr;
    std::unique_ptr<ButtonRow> _chips;
    // The values behind the chips on screen, replaced at each _render(), so that a tapped index
    // finds the value its button shows.
    QList<double> _shownChips;
    KestroAsyncButton* _clear = nullptr;
    QWidget* _applied = nullptr;
    ThemedLabel* _appliedText = nullptr;
};
