/*
 * Declares the widget that shows the discounts section, drawing on a controller it owns and on a
 * cart and settings it only reads. The raw widget pointers are filled during construction and
 * belong to Qt's parent tree, so they are not deleted here.
 */
#pragma once

#include "pos/presentation/screens/checkout/discounts_accordion_controller.h"

#include <QWidget>

#include <memory>

class CartNotifier;
class KestroAsyncButton;
class KestroBadge;
class KestroTextField;
class PosSettingsNotifier;
class IconView;
class ThemedLabel;

// The collapsible "DISCOUNTS & OFFERS" section: the promotion code, the
// applied coupon, and the manual discount panel inside.
class DiscountsAccordion : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of `controller` and `manualPanel`.
    DiscountsAccordion(std::unique_ptr<DiscountsAccordionController> controller, const CartNotifier& cart,
                       const PosSettingsNotifier& settings, QWidget* manualPanel, QWidget* parent = nullptr);
    ~DiscountsAccordion() override;

    DiscountsAccordionController& controller() { return *_controller; }

private:
    QWidget* _buildHeader();
    QWidget* _buildCouponArea();
    QCoro::Task<> _applyTypedCode();
    void _render();

    std::unique_ptr<DiscountsAccordionController> _controller;
    // Held by reference, like the settings, so both notifiers must outlive this widget.
    const CartNotifier& _cart;
    const PosSettingsNotifier& _settings;
    ThemedLabel* _totalBadge = nullptr;
    IconView* _arrow = nullptr;
    QWidget* _body = nullptr;
    QWidget* _couponArea = nullptr;
    KestroTextField* _code = nullptr;
    KestroAsyncButton* _apply = nullptr;
    ThemedLabel* _couponError = nullptr;
    QWidget* _appliedCoupon = nullptr;
    KestroBadge* _appliedBadge = nullptr;
    // Spacer between the coupon area and the manual panel, visible only when promo codes and
    // discounts are both enabled.
    QWidget* _gap = nullptr;
    // May be null, when the section is built without a manual panel.
    QWidget* _manualPanel = nullptr;
};
