#pragma once

#include "core/controls/kestro_card.h"
#include "pos/presentation/screens/register/cart_ticket_view.h"

#include <functional>

class QAbstractButton;
class ThemedLabel;

// One ticket line: the stepper (or, once fired, a lock and its round), the
// name, unit price and line total, the options and the kitchen note. It
// changes nothing itself: the stepper reports the quantity asked for.
class CartItemTile : public KestroCard {
    Q_OBJECT

public:
    CartItemTile(const CartLineView& line, std::function<void(qint64 quantity)> onQuantity, QWidget* parent = nullptr);

    // "Raita (+Rs. 80.00)"; the price part only above 0.
    static QString optionChipText(const SelectedOption& option);
    // The round a fired line shows: the one it is listed under, else its
    // batch number, else its batch id, else 1.
    static qint64 roundOf(const CartLineView& line);

private:
    QWidget* _buildStepper(const CartItem& line);
    QWidget* _buildFiredQuantity(const CartItem& line);
    QWidget* _buildOptions(const CartItem& line);

    std::function<void(qint64)> _onQuantity;
};
